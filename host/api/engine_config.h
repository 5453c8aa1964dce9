// The engine's configuration as the public API reads it: which file, the engine's own
// settings from its [ENGINE] section, and the driver's start-up entries from
// [DRIVERS/VELLO/INIT] with the options given over them.
#pragma once
#include <string>

#include "orval/engine.h"
#include "startup_entries.h"

namespace orval::detail {

std::string DefaultConfigPath();

// Reads the configuration file the options name, or the default one when it exists (*used
// receives its path, empty for none), and applies the engine's own settings from it.
Status LoadConfiguration(const EngineOptions& options, std::string* used);

// The start-up entries of the configuration held, with the options' values over them.
Status BuildStartupEntries(const EngineOptions& options, StartupEntries* entries);

}  // namespace orval::detail
