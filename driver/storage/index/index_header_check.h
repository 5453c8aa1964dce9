// The checks an index open applies to the first page of the file: which format it is (MDX,
// NDX, or an index of a format this driver does not read) and, for MDX, the header rules.
// Pure functions over bytes; the file object reads the page around them.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

enum class IndexFormat : uint8_t { Mdx, Ndx };

// The format of a first page (512 bytes) of a file of fileSize bytes. An MDX header is known by
// its version, tag table capacity and entry size before any other test, so that a creation
// month of 1 or 12 with a long table name cannot pass for NDX. ErrUnknownIndexFormat for an
// index of a format this driver does not read.
Result DetectIndexFormat(const uint8_t* page, uint32_t fileSize, IndexFormat* format);

struct MdxGeometry {
  uint16_t pagesPerBlock;  // 1..64
  uint16_t blockSize;
  uint8_t tagsInUse;  // 0..47
  uint8_t languageId;
  bool production;
};

// The MDX header rules, in order: version 2 (ErrFileCorrupt); the incomplete flag when
// checkIncomplete (ErrIndexVersion); another language driver when both ids are non-zero
// (ErrIndexDamaged); block geometry and tag count (ErrHeaderCorrupt); a production index must
// name the table (tableName upper case, or null to skip; the first 16 bytes compared, letter
// case ignored; ErrHeaderCorrupt). A file shorter than header and tag table is ErrFileCorrupt.
Result CheckMdxHeader(const uint8_t* page, uint32_t fileSize, bool checkIncomplete, uint8_t languageId,
                      const char* tableName, MdxGeometry* out);
