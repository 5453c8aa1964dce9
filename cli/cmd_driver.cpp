// orval driver: starts the driver through the engine and shows what it reports about itself.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"
#include "text_table.h"

namespace cli {
namespace {

// Starts the engine, prints the settings it reports and shuts it down again, with no table
// involved. Main picks one of two printers for the same DriverSettings: PrintText makes a
// two-column table, PrintJson a single object. Both run before Shutdown, and FinishOutput is
// reached only after a shutdown that succeeded.
constexpr char kName[] = "driver";

// Three states in one integer: -1 gives "not given", 0 gives "FALSE", and 1 or another positive
// value gives "TRUE".
std::string LocalShareText(int16_t v) { return v < 0 ? "not given" : v ? "TRUE" : "FALSE"; }

void PrintText(Output& out, const orval::DriverSettings& s) {
  TextTable t({"setting", "value"});
  t.AddRow({"driver type", s.typeName});
  t.AddRow({"language driver", s.langDriver + " (id " + std::to_string(s.langDriverId) + ", code page " +
                                   std::to_string(s.codePage) + ")"});
  t.AddRow({"LOCAL SHARE", LocalShareText(s.localShare)});
  t.AddRow({"MDX BLOCK SIZE", std::to_string(s.mdxBlockSize)});
  t.AddRow({"table level", std::to_string(s.tableLevel)});
  t.AddRow({"driver module", s.driverPath});
  // An empty path is shown as a word so that the cell is not blank; the JSON form keeps the empty
  // string.
  t.AddRow({"configuration", s.configPath.empty() ? "none" : s.configPath});
  out.Put(t.Text());
}

void PrintJson(Output& out, const orval::DriverSettings& s) {
  JsonWriter j;
  j.BeginObject();
  j.StringMember("typeName", s.typeName);
  j.StringMember("langDriver", s.langDriver);
  j.IntMember("langDriverId", s.langDriverId);
  j.IntMember("codePage", s.codePage);
  // Written as the raw number, so a reader of the JSON has to take a negative value as not given,
  // the way LocalShareText does.
  j.IntMember("localShare", s.localShare);
  j.IntMember("mdxBlockSize", s.mdxBlockSize);
  j.IntMember("tableLevel", s.tableLevel);
  j.StringMember("driverPath", s.driverPath);
  j.StringMember("configPath", s.configPath);
  j.EndObject();
  out.Put(j.text());
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  specs.push_back({"json", nullptr, "write JSON instead of a table"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS]",
              "Starts the driver through the engine and shows its type name, its language driver\n"
              "and its start-up settings, then shuts it down.",
              specs);
    return kExitOk;
  }
  if (!o.positional().empty()) return UsageError(kName, "unexpected argument '" + o.positional()[0] + "'");
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  Output out(stdout);
  if (o.Has("json"))
    PrintJson(out, engine->settings());
  else
    PrintText(out, engine->settings());
  // Called explicitly, so that a failed shutdown is reported and turns the exit status into a
  // failure.
  if (orval::Status s = engine->Shutdown(); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return FinishOutput(kName, out);
}

const Command kCommand(kName, "start the driver and show its settings", Main);

}  // namespace
}  // namespace cli
