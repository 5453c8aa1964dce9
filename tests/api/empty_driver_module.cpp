// A driver module whose XDRVINIT answers success without handing out a driver object.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) uint16_t XDRVINIT(uint16_t, const void*, const void*, const void*,
                                                                    void** driverOut) {
  *driverOut = nullptr;
  return 0;
}
