// What every command that needs the driver shares: the options that configure the engine and
// the start-up that reports its failure.
#pragma once
#include <memory>
#include <vector>

#include "options.h"
#include "orval/engine.h"

namespace cli {

// --config, --local-share, --langdriver and --mdx-block-size.
std::vector<OptionSpec> EngineOptionSpecs();

// Starts the engine with the options; on failure prints the command's one-line message and
// returns false.
bool StartEngine(const char* command, const Options& options, std::unique_ptr<orval::Engine>* engine);
// The same with --config and --local-share only, for the commands whose --langdriver and
// --mdx-block-size are options of the table they create.
bool StartEngineForCreate(const char* command, const Options& options, std::unique_ptr<orval::Engine>* engine);

}  // namespace cli
