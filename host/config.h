// The engine's configuration: an ini file whose section names are configuration paths
// ("DRIVERS/VELLO/TABLE CREATE") and whose keys are the last part of a path ("LEVEL"). A value
// in double quotes keeps its blanks. The layout is described in the README ("Configuration").
#pragma once
#include <string>
#include <vector>

#include "services.h"

namespace host {

// The handle of the one configuration the engine holds (EngineLockSystem hands it out).
constexpr uint32_t kConfigHandle = 1;

// The driver's start-up entries and its table-creation defaults.
constexpr char kStartupSection[] = "DRIVERS/VELLO/INIT";
constexpr char kTableCreateSection[] = "DRIVERS/VELLO/TABLE CREATE";
// The engine's own settings ("LOCAL SHARE", "LANGDRIVER").
constexpr char kEngineSection[] = "ENGINE";

struct ConfigEntry {
  std::string key;
  std::string value;
};

// Reads the file in place of the configuration held; ErrCannotOpen when it cannot be read.
ORVAL_HOST_EXPORT Result LoadConfig(const std::string& path);
// Forgets every entry.
ORVAL_HOST_EXPORT void ClearConfig();
// The entries of a section (name compared without regard to ASCII case), in file order.
ORVAL_HOST_EXPORT std::vector<ConfigEntry> ConfigSection(const std::string& section);

}  // namespace host
