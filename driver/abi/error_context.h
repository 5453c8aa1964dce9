// What the driver pushes to the engine's error stack with a failure (EngineErrorReset, then
// EngineReportError): the category, and the context kind that says what the first context
// value points at.
#pragma once
#include <cstdint>

constexpr uint16_t kErrorCategory = 7;

constexpr uint16_t kContextFieldName = 0x3F0D;  // the field's name: failures of BLOB access on a field
constexpr uint16_t kContextFilePath = 0x3F10;   // the file's path: read, write and open failures
constexpr uint16_t kContextIndexName = 0x3F11;  // the index name that could not be expanded at open
