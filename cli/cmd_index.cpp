// orval index: the index files of a table, by subcommand (list, keys, check; add, drop,
// rebuild), and what the first three share.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "command.h"
#include "index_commands.h"
#include "key_order.h"
#include "report.h"

namespace cli {
namespace {

// Hands the first argument to one of six subcommand functions found in a table, and holds the
// helpers the index subcommands share. Main takes the subcommand's name off the arguments and
// leaves the parsing of the rest to the function it calls, whose result becomes the exit status.
// OpenIndexes opens the table first and then each index through that table's cursor, and TagLabel
// gives a tag the name shown to the user.
constexpr char kName[] = "index";

struct Subcommand {
  const char* name;
  const char* summary;
  CommandMain main;
};

const Subcommand kSubcommands[] = {
    {"list", "each tag of the table's indexes: key, FOR condition, type, length, flags, key count", IndexList},
    {"keys", "every key of one tag in key order with its record number", IndexKeys},
    {"check", "check the index files' structure and every key against the table's records", IndexCheck},
    {"add", "add a tag or an NDX file and fill it from the table's records", IndexAdd},
    {"drop", "remove a tag or an NDX file", IndexDrop},
    {"rebuild", "build the production index's tags (or one tag or NDX file) again", IndexRebuild},
};

void PrintUsage(FILE* out) {
  std::fputs(
      "usage: orval index SUBCOMMAND [OPTIONS] TABLE\n\n"
      "Shows, checks, adds, drops and rebuilds the MDX and NDX indexes of a table.\n\nsubcommands:\n",
      out);
  for (const Subcommand& s : kSubcommands) std::fprintf(out, "  %-8s %s\n", s.name, s.summary);
  std::fputs("\n'orval index SUBCOMMAND -h' describes a subcommand and its options.\n", out);
}

int Main(const std::vector<std::string>& args) {
  if (args.empty()) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (args[0] == "-h" || args[0] == "--help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  for (const Subcommand& s : kSubcommands)
    if (args[0] == s.name) return s.main(std::vector<std::string>(args.begin() + 1, args.end()));
  std::fprintf(stderr, "orval index: unknown subcommand '%s'\n\n", args[0].c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

const Command kCommand(kName, "show, check, add, drop and rebuild a table's MDX and NDX indexes", Main);

}  // namespace

OptionSpec IndexFileSpec(const char* help) { return {"index", "FILE", help}; }

// Returns kExitOk or the exit status to leave with. The TABLE argument is read without a test, so
// the caller must have checked that there is one.
int OpenIndexes(const char* command, const Options& options, bool withProduction, OpenedTable* table,
                std::vector<std::unique_ptr<orval::Index>>* indexes) {
  if (int e = OpenTableArgument(command, options, options.positional()[0], TableText::Shown, table)) return e;
  const std::vector<std::string> files = options.Values("index");
  orval::TableHeader header;
  orval::Status s = table->cursor->ReadHeader(&header);
  // With withProduction set and no --index file given, the open is tried even when the header's
  // flag is clear, so that its result decides. The production index comes first in the list.
  if (s.ok() && (header.productionIndex || (withProduction && files.empty()))) {
    std::unique_ptr<orval::Index> index;
    s = orval::Index::Open(*table->cursor, "", &index);
    if (s.ok()) indexes->push_back(std::move(index));
  }
  // Stops at the first index that fails; those opened before it stay in *indexes.
  for (size_t i = 0; s.ok() && i < files.size(); ++i) {
    std::unique_ptr<orval::Index> index;
    s = orval::Index::Open(*table->cursor, IndexFilePath(files[i]), &index);
    if (s.ok()) indexes->push_back(std::move(index));
  }
  if (!s.ok()) {
    ReportFailure(command, s);
    return kExitFailed;
  }
  return kExitOk;
}

// A tag with no name goes by its index file: /data/NAMES.NDX gives NAMES.NDX.
std::string TagLabel(const orval::TagInfo& tag) {
  if (!tag.name.empty()) return tag.name;
  return std::filesystem::path(tag.indexPath).filename().string();
}

}  // namespace cli
