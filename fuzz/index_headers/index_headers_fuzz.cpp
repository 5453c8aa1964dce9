// Arbitrary bytes as the header structures of index files: the first page as an MDX or NDX
// file header (format detection and the MDX rules), as an MDX tag header and an NDX header, and
// the 1536 bytes after it as a tag table whose name tree is checked, grown and cut.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "storage/index/index_header_check.h"
#include "storage/index/mdx_format.h"
#include "storage/index/mdx_name_tree.h"
#include "storage/index/tag_header.h"

namespace {

int CompareNames(const char* a, const char* b, void*) { return std::strcmp(a, b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t page[mdx::kTagHeaderSize] = {};
  std::memcpy(page, data, size < sizeof page ? size : sizeof page);
  const uint32_t fileSize = static_cast<uint32_t>(size);
  IndexFormat format = IndexFormat::Mdx;
  if (DetectIndexFormat(page, fileSize, &format) == 0 && format == IndexFormat::Mdx) {
    MdxGeometry g{};
    CheckMdxHeader(page, fileSize, true, page[31], "TABLE", &g);
  }
  TagGeometry tag{};
  for (uint16_t blockSize : {512, 1024, 32768}) CheckMdxTagHeader(page, blockSize, page[11], 0, &tag);
  CheckNdxHeader(page, page[11], &tag);

  uint8_t table[mdx::kTagTableSize] = {};
  if (size > sizeof page) {
    const size_t rest = size - sizeof page;
    std::memcpy(table, data + sizeof page, rest < sizeof table ? rest : sizeof table);
  }
  const uint8_t tags = static_cast<uint8_t>(page[0] % (mdx::kMaxTags + 1));
  NameTreeHolds(table, tags, CompareNames, nullptr);
  if (tags < mdx::kMaxTags && NameTreeInsert(table, static_cast<uint8_t>(tags + 1), CompareNames, nullptr) == 0)
    NameTreeHolds(table, static_cast<uint8_t>(tags + 1), CompareNames, nullptr);
  if (tags > 0) NameTreeRemove(table, tags, static_cast<uint8_t>(1 + page[1] % tags));
  return 0;
}
