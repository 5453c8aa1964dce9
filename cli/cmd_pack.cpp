// orval pack: the deleted records of a table removed, its memo file rebuilt with the values the
// records kept and its indexes made again. The table is opened exclusively; a progress bar runs
// on a terminal while the records are read.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "orval/callbacks.h"
#include "progress_bar.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "pack";

// The count at the end of a pack's report ("... : 1500").
bool RecordsRead(const std::string& text, uint64_t* count) {
  const size_t colon = text.rfind(" : ");
  if (colon == std::string::npos) return false;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str() + colon + 3, &end, 10);
  if (end == text.c_str() + colon + 3 || *end) return false;
  *count = n;
  return true;
}

int Main(const std::vector<std::string>& args) {
  const std::vector<OptionSpec> specs = TableOptionSpecs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Removes the table's deleted records for good, rebuilds its memo file with the values of\n"
              "the records it keeps, and builds its production index again. The table is written anew\n"
              "beside the old one and takes its place only when complete, so that a failure or an\n"
              "interruption leaves the table as it was. The table must not be open anywhere else.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::NotShown, &t, true, true, true)) return e;
  uint32_t before = 0;
  if (orval::Status s = t.cursor->RecordCount(&before); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  {
    ProgressBar bar("packing", before);
    t.engine->SetCallback(orval::CallbackKind::Progress, [&bar](orval::CallbackCall& call) -> uint16_t {
      orval::Progress p;
      uint64_t read = 0;
      if (orval::Progress::Decode(call.data, &p) && p.percent < 0 && RecordsRead(p.text, &read)) bar.Update(read);
      return 0;
    });
    const orval::Status s = t.cursor->Pack();
    t.engine->SetCallback(orval::CallbackKind::Progress, nullptr);
    if (!s.ok()) {
      ReportFailure(kName, s);
      return kExitFailed;
    }
  }
  uint32_t after = 0;
  if (orval::Status s = t.cursor->RecordCount(&after); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  std::fprintf(stderr, "orval pack: %u records kept, %u deleted records removed\n", after, before - after);
  return kExitOk;
}

const Command kCommand(kName, "remove deleted records, rebuild the memo file and the indexes", Main);

}  // namespace
}  // namespace cli
