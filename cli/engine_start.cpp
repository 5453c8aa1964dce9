/*
 * Turns the command line's engine options into a running engine. Both public functions fill an
 * EngineOptions and pass it to Start, which prints the failure under the calling command's name,
 * so callers need only the boolean. They differ in which options they read.
 */
#include "engine_start.h"

#include "report.h"

namespace cli {

std::vector<OptionSpec> EngineOptionSpecs() {
  return {
      {"config", "FILE", "the engine configuration file (default: $ORVAL_CONFIG or ~/.config/orval/orval.ini)",
       OptionGroup::Engine},
      {"local-share", "TRUE|FALSE", "the driver's LOCAL SHARE entry", OptionGroup::Engine},
      {"langdriver", "NAME", "the driver's LANGDRIVER entry: a language driver name, or ascii", OptionGroup::Engine},
      {"mdx-block-size", "BYTES", "the driver's MDX BLOCK SIZE entry", OptionGroup::Engine},
  };
}

namespace {

bool Start(const char* command, const orval::EngineOptions& e, std::unique_ptr<orval::Engine>* engine) {
  orval::Status s = orval::Engine::Start(e, engine);
  if (s.ok()) return true;
  ReportFailure(command, s);
  return false;
}

}  // namespace

bool StartEngine(const char* command, const Options& options, std::unique_ptr<orval::Engine>* engine) {
  orval::EngineOptions e;
  e.configPath = options.Value("config").value_or("");
  // The optional is passed on as it is, so an option left out stays distinct from one that was
  // given.
  e.localShare = options.Value("local-share");
  e.langDriver = options.Value("langdriver");
  e.mdxBlockSize = options.Value("mdx-block-size");
  return Start(command, e, engine);
}

// Leaves langDriver and mdxBlockSize unset in the engine's options; the calling command has to
// read those two itself.
bool StartEngineForCreate(const char* command, const Options& options, std::unique_ptr<orval::Engine>* engine) {
  orval::EngineOptions e;
  e.configPath = options.Value("config").value_or("");
  e.localShare = options.Value("local-share");
  return Start(command, e, engine);
}

}  // namespace cli
