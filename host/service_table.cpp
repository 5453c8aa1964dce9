// The engine module's export by ordinal, our equivalent of a module's ordinal table.
#include "services.h"

namespace {

struct ServiceEntry {
  uint16_t ordinal;
  void* address;
};

#define ORVAL_SERVICE_ENTRY(ordinal, name, kind, ret, params) {ordinal, reinterpret_cast<void*>(&host::name)},
const ServiceEntry kServices[] = {ORVAL_ENGINE_SERVICES(ORVAL_SERVICE_ENTRY)};
#undef ORVAL_SERVICE_ENTRY

}  // namespace

ORVAL_HOST_API void* OrvalServiceByOrdinal(uint16_t ordinal) {
  for (const ServiceEntry& e : kServices)
    if (e.ordinal == ordinal) return e.address;
  return nullptr;
}
