// The Engine a module's tables use. A program that runs its own Engine hands it to the module,
// and the tables use it as it is. Otherwise every table of the process shares one Engine that
// the module starts with the default configuration (README, "Configuration") when the first
// table needs it and shuts down when the last one lets it go; calls may come from several
// threads.
#pragma once
#include "orval/engine.h"
#include "orval/status.h"

namespace orvalsql {

// given: the program's Engine, or null for the shared one. On success *engine is the Engine to
// use until the matching ReleaseEngine(given).
orval::Status AcquireEngine(orval::Engine* given, orval::Engine** engine);
void ReleaseEngine(orval::Engine* given);

}  // namespace orvalsql
