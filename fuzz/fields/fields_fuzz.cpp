// Field images as a file holds them, of any type and width: every converter reads them and
// writes the value back, every comparison orders two of them, and the number and date writers
// get arbitrary doubles and day numbers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "fields/field_compare.h"
#include "fields/field_convert.h"

namespace {

constexpr uint16_t kTypes[] = {PhysCharacter, PhysNumeric,  PhysMemo, PhysLogical, PhysDate,
                               PhysFloat,     PhysLockInfo, PhysOle,  PhysBinary,  PhysBytes};
constexpr FieldCompareProc kCompares[] = {
    FLOATCOMPARE, FILTFLOATCOMPARE, IntegerTextCompare, IntegerTextFilterCompare, LogicalCompare, DateFilterCompare};

// Each image in a block of exactly its size, so that a read past it is caught.
void ReadAndWriteBack(const FieldDesc& desc, const std::vector<uint8_t>& image) {
  FieldFunctions functions;
  if (FieldFunctionsFor(desc, &functions) != 0) return;
  alignas(8) uint8_t value[512];
  for (const FieldConverter& conv : {functions.logical, functions.physical}) {
    std::memset(value, 0, sizeof value);
    const Result r = conv.get(image.data(), value, desc.units1, desc.units2);
    conv.get(image.data(), nullptr, desc.units1, desc.units2);
    std::vector<uint8_t> field(desc.units1);
    conv.put(r == 0 ? value : nullptr, field.data(), desc.units1, desc.units2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  FieldDesc desc{};
  desc.type = kTypes[data[0] % std::size(kTypes)];
  desc.units1 = data[1];
  desc.units2 = data[2];
  desc.length = desc.units1;
  data += 3;
  size -= 3;
  const size_t width = desc.units1;
  std::vector<uint8_t> a(width, ' ');
  std::vector<uint8_t> b(width, ' ');
  // Images of no width have no bytes: the converters get them as the vectors hold them.
  if (width) std::memcpy(a.data(), data, std::min(width, size));
  if (width && size > width) std::memcpy(b.data(), data + width, std::min(width, size - width));
  ReadAndWriteBack(desc, a);

  // A length of 0 stands for NUL-terminated texts, so images have at least one byte here.
  for (FieldCompareProc compare : kCompares) {
    if (width == 0) break;
    compare(0, 0, a.data(), b.data(), static_cast<uint16_t>(width));
    compare(0, 0, b.data(), a.data(), static_cast<uint16_t>(width));
  }
  std::vector<uint8_t> ta(a), tb(b);
  ta.push_back(0);
  tb.push_back(0);
  DateFilterCompare(0, 0, ta.data(), tb.data(), 0);

  // The raw bytes as values to write.
  if (size >= sizeof(double)) {
    double v;
    std::memcpy(&v, data, sizeof v);
    std::vector<uint8_t> field(width);
    FloatPut(&v, field.data(), desc.units1, desc.units2);
    int32_t day;
    std::memcpy(&day, data, sizeof day);
    DatePut(&day, field.data(), desc.units1, 0);
    int16_t number;
    std::memcpy(&number, data, sizeof number);
    IntPut(&number, field.data(), desc.units1, 0);
  }
  return 0;
}
