// The layout of a DBF file's 32-byte header and of its 32-byte field descriptors. Dispatch
// slots 25 and 26 hand the header over as these bytes, so the engine reads them too.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dbf {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;

// The first byte of every record, in the file and in the record images driver and engine
// exchange: the delete flag.
constexpr uint8_t kActive = ' ';
constexpr uint8_t kDeleted = '*';

// Header byte offsets.
constexpr size_t kVersion = 0;
constexpr size_t kYear = 1;
constexpr size_t kMonth = 2;
constexpr size_t kDay = 3;
constexpr size_t kRecordCount = 4;
constexpr size_t kHeaderLength = 8;
constexpr size_t kRecordLength = 10;
constexpr size_t kCipherMark = 15;
constexpr size_t kGroupName = 16;
constexpr size_t kRightLevels = 24;
constexpr size_t kProductionFlag = 28;
constexpr size_t kLanguageId = 29;

// Descriptor byte offsets.
constexpr size_t kFieldName = 0;
constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldType = 11;
constexpr size_t kFieldWidth = 16;
constexpr size_t kFieldDecimals = 17;
constexpr size_t kFieldReadMask = 21;
constexpr size_t kFieldChangeMask = 22;
constexpr size_t kFieldTagFlag = 31;

}  // namespace dbf
