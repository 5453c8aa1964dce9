// orval index check: the structure of a table's index files and every key against the table's
// records; a line per tag, the faults found, and exit status 1 when any.
#include <cstdio>

#include "index_commands.h"
#include "output.h"
#include "report.h"

namespace cli {

namespace {

constexpr char kName[] = "index check";

}  // namespace

// Opens the table and its indexes, checks them one after another and prints as it goes, adding up
// the faults for the exit status. The first index whose check cannot be carried out ends the
// command, so those after it are not looked at.
int IndexCheck(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = {IndexFileSpec("an NDX or MDX file to check as well (may be repeated)")};
  for (const OptionSpec& s : TableOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Checks the table's production index and each file --index names: that every node\n"
              "lies inside the file and is reached once, that node counts, separators and the\n"
              "chains of nodes agree, that the free list is disjoint from every tag, that keys\n"
              "are in the tag's order, that each key is the key of its record and that each\n"
              "record the tag covers has exactly one key. Prints a line per tag and the faults\n"
              "found (tag, page, entry, what is wrong); exits 1 when there are any.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  std::vector<std::unique_ptr<orval::Index>> indexes;
  if (int e = OpenIndexes(kName, o, true, &t, &indexes)) return e;
  Output out(stdout);
  uint32_t faults = 0;
  for (const auto& index : indexes) {
    orval::IndexCheck report;
    // A failed status means the check itself did not finish; faults it found come back in the
    // report with an ok status.
    if (orval::Status s = index->Check(&report); !s.ok()) {
      ReportFailure(kName, s);
      return kExitFailed;
    }
    for (size_t i = 0; i < index->tags().size(); ++i) {
      const orval::TagInfo& tag = index->tags()[i];
      // The report's tags are matched to the index's tags by position.
      const orval::TagCheck& c = report.tags[i];
      out.Printf("%s: %u keys, %u levels, %u nodes: %s\n", TagLabel(tag).c_str(), c.keys, c.depth, c.nodes,
                 c.faults ? (std::to_string(c.faults) + (c.faults == 1 ? " fault" : " faults")).c_str() : "sound");
    }
    if (report.fileFaults) out.Printf("file: %u %s\n", report.fileFaults, report.fileFaults == 1 ? "fault" : "faults");
    for (const std::string& f : report.findings) out.Put("fault: " + f + "\n");
    // The sum runs over all the indexes, so one faulty file is enough for a failing exit status.
    faults += report.faults();
  }
  // Output is finished before the verdict, so a failure to write it decides the exit status even
  // when faults were found. The total goes to stderr, apart from the lines on stdout.
  if (int e = FinishOutput(kName, out)) return e;
  if (faults) {
    std::fprintf(stderr, "orval %s: %u %s found\n", kName, faults, faults == 1 ? "fault" : "faults");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace cli
