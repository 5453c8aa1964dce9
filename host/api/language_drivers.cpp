/*
 * Asks for the language drivers by index and collects them in a list, which ends early at the
 * first failed description.
 */
#include "orval/language_drivers.h"

#include "lgx01.h"

namespace orval {

std::vector<LanguageDriverInfo> LanguageDrivers() {
  std::vector<LanguageDriverInfo> drivers;
  for (uint16_t i = 0; i < Lgx01DriverCount(); ++i) {
    Lgx01DriverInfo d{};
    if (Lgx01DescribeDriver(i, &d) != 0) break;
    drivers.push_back({d.name, d.language, d.id, d.codePage, d.ansiCodePage, d.byteOrder != 0});
  }
  return drivers;
}

}  // namespace orval
