// Arbitrary bytes as an index file: byte 0 picks the name (bit 0: an MDX or an NDX file of a
// table with fields NAME C(10), QTY N(12), BORN D, CODE C(20)) and whether the table is
// protected (bit 1: the file is opened with the key of group SALES under the administrator
// password ADMINPW, as the enciphered seeds are), the rest is the file. Every tag that
// opens is walked both ways, sought, checked, and changed: keys inserted and deleted at the
// positions seeks find. A hostile file gets result codes; nothing reads or writes outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/binding.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "record_field.h"
#include "scratch_dir.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/index_check.h"
#include "storage/index/index_tag.h"
#include "table_key.h"

namespace {

std::string g_dir;
uint8_t g_workBuffer[2 * kWorkBufferHalf];
const FieldDesc g_fields[] = {RecordField("NAME", 0x201, 10, 0, 1, 1), RecordField("QTY", 0x202, 12, 2, 11, 2),
                              RecordField("BORN", 0x205, 8, 0, 23, 3), RecordField("CODE", 0x201, 20, 0, 31, 4)};
constexpr int kMaxSteps = 2000;

void Ignore(void*, const char*) {}

void Walk(IndexTag* t, bool forward) {
  uint8_t key[100];
  TagPath path{};
  path.key = key;
  Result r = forward ? t->ops->GoFirst(t, &path) : t->ops->GoLast(t, &path);
  for (int steps = 0; r == 0 && steps < kMaxSteps; ++steps) {
    int32_t moved = 0;
    r = t->ops->Skip(t, &path, forward ? 1 : -1, &moved);
  }
}

// Seeks the key in every mode, then inserts it where it belongs and deletes it again.
void SeekAndChange(IndexTag* t, const uint8_t* key, uint32_t record) {
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  for (uint16_t mode = kSeekFirstEqual; mode <= kSeekInsertion; ++mode) {
    const SearchRequest s{key, t->layout.keyLength, 0, record, mode, 0};
    uint16_t exact = 0;
    t->ops->Seek(t, &path, &s, &exact);
  }
  const SearchRequest s{key, t->layout.keyLength, 0, record, kSeekInsertion, 0};
  uint16_t exact = 0;
  const Result found = t->ops->Seek(t, &path, &s, &exact);
  if (found != 0 && found != ErrRecordFiltered) return;
  if (t->ops->InsertKey(t, &path, key, record) != 0) return;
  const SearchRequest again{key, t->layout.keyLength, 0, record, kSeekExact, 0};
  if (t->ops->Seek(t, &path, &again, &exact) == 0) t->ops->DeleteKey(t, &path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = MakeScratchDir("fuzz_index");
  if (EngineLdOpenDefault(&g_driver.langDriver) != 0) std::abort();
  if (StartExpressionEngine(nullptr) != ExprOk) std::abort();
  g_driver.workBuffer = g_workBuffer;
  g_driver.workBufferHigh = g_workBuffer + kWorkBufferHalf;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = g_dir + (data[0] & 1 ? "/TABLE.NDX" : "/TABLE.MDX");
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  TagOpenRequest request{};
  request.indexPath = path.c_str();
  request.shareMode = 1;
  request.fields = g_fields;
  request.fieldCount = 4;
  request.languageDriver = g_driver.langDriver;
  request.expressionService = BuildExpressionKey;
  static const GroupTableKey key("SALES");
  if (data[0] & 2) request.tableKey = key.words;
  IndexTag* tags[mdx::kMaxTags] = {};
  uint16_t count = 0;
  if (OpenTags(request, tags, mdx::kMaxTags, &count) == 0 && count > 0) {
    TagCheckSummary summaries[mdx::kMaxTags];
    uint32_t fileFaults = 0;
    CheckIndex(tags[0]->file, tags, count, nullptr, CheckSink{Ignore, nullptr}, summaries, &fileFaults);
    for (uint16_t i = 0; i < count; ++i) {
      IndexTag* t = tags[i];
      Walk(t, true);
      Walk(t, false);
      uint8_t key[100] = {};
      for (uint16_t k = 0; k < t->layout.keyLength; ++k) key[k] = data[(k * 7 + i) % size];
      SeekAndChange(t, key, 1 + data[i % size]);
      t->ops->FillHighKey(t, key, t->layout.keyLength);
      SeekAndChange(t, key, 7);
    }
    for (uint16_t i = 0; i < count; ++i) tags[i]->ops->CloseTag(tags[i]);
  }
  EngineCacheReleaseClass(kCacheClassIndex);
  return 0;
}
