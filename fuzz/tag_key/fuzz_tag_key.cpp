// A tag header as a damaged index file may give it: flags, key type letter and key length from
// the first four bytes, then a key expression and, after a NUL, a FOR condition, compiled
// against a small table; what sets up builds keys from a record made of the input. The key
// buffer is exactly the key length, so a builder that writes more than the tag's key length
// is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "lgx01.h"
#include "record_field.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/tag_key.h"

namespace {

struct Setup {
  uint32_t ld = 0, ml = 0;
  uint8_t workBuffer[510] = {};
  FieldDesc fields[6] = {RecordField("NAME", 0x201, 20, 0, 1),  RecordField("QTY", 0x202, 5, 0, 21),
                         RecordField("RATE", 0x206, 12, 4, 26), RecordField("BIRTH", 0x205, 8, 0, 38),
                         RecordField("PAID", 0x204, 1, 0, 46),  RecordField("NOTES", 0x203, 10, 0, 47)};
  Setup() {
    if (Lgx01Open("VL437US0", &ld) != 0 || Lgx01Open("VL850ML0", &ml) != 0) std::abort();
    if (StartExpressionEngine(nullptr) != ExprOk) std::abort();
    g_driver.workBuffer = workBuffer;
    g_driver.workBufferHigh = workBuffer + 255;
  }
};

constexpr size_t kRecordLength = 57;
const char kLetters[] = {'C', 'N', 'F', 'D'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 4) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string key = rest.c_str();
  const size_t split = key.size() + 1;
  const std::string forCondition = split < rest.size() ? rest.c_str() + split : "";
  TagKeyHeader header{key.c_str(),
                      forCondition.empty() ? nullptr : forCondition.c_str(),
                      (data[0] & 1) != 0,
                      kLetters[data[0] >> 1 & 3],
                      static_cast<uint16_t>(data[1] | (data[2] & 1) << 8),
                      (data[0] & 8) != 0};
  const bool isMdx = (data[0] & 16) != 0;
  const uint32_t ld = data[0] & 32 ? setup.ml : setup.ld;
  TagKey tagKey;
  if (SetUpTagKey(header, setup.fields, 6, isMdx, ld, BuildExpressionKey, &tagKey) != 0) return 0;
  if (tagKey.keyLength == 0 || tagKey.keyLength > kMaxKeyLength) std::abort();
  std::vector<uint8_t> record(kRecordLength, ' ');
  for (size_t i = 0; i < size && i < record.size(); ++i) record[i] = data[i];
  std::vector<uint8_t> a(tagKey.keyLength), b(tagKey.keyLength);
  bool inFor = false;
  if (BuildTagKey(tagKey, record.data(), 1, a.data(), &inFor) == 0) {
    std::reverse(record.begin(), record.end());
    if (BuildTagKey(tagKey, record.data(), 2, b.data(), &inFor) == 0) {
      const int ab = CompareKeys(tagKey.order, a.data(), b.data(), tagKey.keyLength);
      const int ba = CompareKeys(tagKey.order, b.data(), a.data(), tagKey.keyLength);
      if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
    }
    FillLowKey(tagKey.order, b.data(), tagKey.keyLength);
    FillHighKey(tagKey.order, b.data(), tagKey.keyLength);
  }
  ReleaseTagKey(&tagKey);
  return 0;
}
