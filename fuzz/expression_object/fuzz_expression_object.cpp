// Builds expression objects through ENX_CALLBACK from arbitrary field descriptors and text, as
// an engine could hand them over, and uses what builds: a key into a buffer of exactly the
// length its key information gives (guarded behind), a record condition, and the comparison
// of the object with its own text, which must be equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abi/driver_object.h"
#include "abi/expression_object.h"
#include "module/startup.h"

namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kMaxFields = 8;
constexpr size_t kFieldBytes = 5;  // type, width, decimals, offset low, offset high

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Driver {
  DriverObject* object = nullptr;
  Driver() { Check(XDRVINIT(0, nullptr, nullptr, nullptr, &object) == 0); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Driver driver;
  if (size < 2) return 0;
  const size_t count = data[0] % (kMaxFields + 1);
  const bool bcd = data[1] & 1;
  size_t at = 2;
  if (size < at + count * kFieldBytes) return 0;
  std::vector<FieldDesc> fields(count);
  size_t recordLength = 1;
  static const char* const kNames[kMaxFields] = {"A", "B", "NAME", "N", "D", "L", "M", "X"};
  for (size_t i = 0; i < count; ++i, at += kFieldBytes) {
    FieldDesc& d = fields[i];
    d.number = static_cast<uint16_t>(i + 1);
    std::strcpy(d.name, kNames[i]);
    d.type = static_cast<uint16_t>(0x201 + data[at] % 10);
    d.units1 = data[at + 1];
    d.units2 = data[at + 2] % 16;
    d.offset = static_cast<uint16_t>(1 + (data[at + 3] | (data[at + 4] & 1) << 8));
    d.length = d.units1;
    recordLength = std::max<size_t>(recordLength, size_t{d.offset} + d.units1);
  }
  const std::string text(reinterpret_cast<const char*>(data + at), size - at);

  ExpressionRequest request{};
  request.fieldCount = static_cast<uint16_t>(count);
  Check(ENX_CALLBACK(kExprRequestBuffers, 0, &request) == 0);
  std::strncpy(request.text, text.c_str(), kExpressionTextBytes - 1);
  if (count) std::memcpy(request.fields, fields.data(), count * sizeof(FieldDesc));
  std::strcpy(request.langDriverName, "VL437US0");
  request.numbersAsBcd = bcd ? 1 : 0;
  const uint16_t answer = ENX_CALLBACK(kExprBuildObject, 0, &request);
  Check(!request.text && !request.fields && !request.langDriverName);
  Check((answer == 0) == (request.object != nullptr));
  if (answer != 0) return 0;
  ExpressionObject* object = request.object;

  uint16_t type = 0, length = 0;
  Check(object->keyInfo(object, &type, &length, nullptr, nullptr) == 0);
  Check(length > 0);
  // The record is made of the text, repeated over the fields' extent.
  std::vector<uint8_t> record(recordLength, ' ');
  for (size_t i = 0; i < record.size() && !text.empty(); ++i) record[i] = static_cast<uint8_t>(text[i % text.size()]);
  std::vector<uint8_t> key(size_t{length} + 16, kGuard);
  object->keyGen(object, record.data(), 1, key.data());
  for (size_t i = length; i < key.size(); ++i) Check(key[i] == kGuard);
  uint16_t holds = 9;
  object->recFilter(object, record.data(), 1, &holds);
  Check(holds == 0 || holds == 1);
  std::string own = text.substr(0, kExpressionTextBytes - 1);
  own.resize(strnlen(own.c_str(), own.size()));
  Check(object->exprEqual(object, own.c_str()) == 1);
  Check(object->release(object) == 0);
  return 0;
}
