// The engine's own settings, kept apart from the driver's start-up entries: the public API sets
// them from its options and the configuration, tests set them directly.
#pragma once
#include <cstdint>
#include <string>

#include "services.h"

namespace host {

// EngineGetLocalShare's answer; 1 unless changed (see the README, "Configuration").
ORVAL_HOST_EXPORT void SetLocalShare(int16_t value);
ORVAL_HOST_EXPORT int16_t LocalShare();

// EngineIsSharedDrive: -1 asks the file system (the default), 0 or 1 answers that for every file.
ORVAL_HOST_EXPORT void SetSharedDriveAnswer(int answer);
ORVAL_HOST_EXPORT int SharedDriveAnswer();

// The language driver EngineLdOpenDefault hands out ("VL437US0" unless changed), and whether it
// calls itself "ascii". Changing it closes the engine's default handle; the next
// EngineLdOpenDefault opens the new one. Kept with the language-driver services.
ORVAL_HOST_EXPORT void SetDefaultLangDriver(const std::string& name, bool reportsAscii);
ORVAL_HOST_EXPORT std::string DefaultLangDriverName();
ORVAL_HOST_EXPORT bool DefaultLangDriverReportsAscii();

// EngineGetUserName's answer; empty asks the system for the effective user's name.
ORVAL_HOST_EXPORT void SetUserName(const std::string& name);
ORVAL_HOST_EXPORT std::string UserName();

// Tests move the engine's tick count forward (EngineTickCount: the monotonic clock plus the
// offset), for the checks that wait for time to pass.
ORVAL_HOST_EXPORT void AdvanceTickCount(uint32_t ms);

// Puts the settings above the language driver's back to their defaults.
ORVAL_HOST_EXPORT void ResetSettings();

}  // namespace host
