// orval index list: each tag of a table's indexes (its production index and the files --index
// names) with its key, FOR condition, key type and length, flags and key count.
#include <cstdio>

#include "index_commands.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"
#include "text_table.h"

namespace cli {

namespace {

constexpr char kName[] = "index list";

}  // namespace

int IndexList(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = {IndexFileSpec("an NDX or MDX file to list as well (may be repeated)"),
                                   {"json", nullptr, "write one JSON object a tag"}};
  // The same list drives both parsing and the help text, so an option added here is accepted and
  // described at once.
  for (const OptionSpec& s : TableOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  // Help is answered before the TABLE check, so --help works without a table, though Parse must
  // have accepted the other arguments first.
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Lists each tag of the table's production index, and of each file --index names:\n"
              "its name (an NDX file's name), key expression, FOR condition, key type letter and\n"
              "length, whether it is unique or descending, and how many keys it holds.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  std::vector<std::unique_ptr<orval::Index>> indexes;
  // A nonzero result is passed on unchanged as the exit status.
  if (int e = OpenIndexes(kName, o, false, &t, &indexes)) return e;
  // A table without indexes is no failure: the notice goes to standard error, standard output
  // stays empty even with --json, and the status is still success.
  if (indexes.empty()) {
    std::fprintf(stderr, "orval %s: the table has no production index (give --index FILE)\n", kName);
    return kExitOk;
  }
  const bool json = o.Has("json");
  Output out(stdout);
  // These headings and the AddRow call below must keep the same column order. With --json the
  // table gets no rows and is not printed.
  TextTable table({"TAG", "KEY", "FOR", "TYPE", "LENGTH", "UNIQUE", "ORDER", "KEYS"});
  for (const auto& index : indexes) {
    for (size_t i = 0; i < index->tags().size(); ++i) {
      const orval::TagInfo& tag = index->tags()[i];
      uint32_t keys = 0;
      // One failed count ends the whole command, so no table appears, not even for the tags
      // already counted: rows are printed only after the loop.
      if (orval::Status s = index->CountKeys(i, &keys); !s.ok()) {
        ReportFailure(kName, s);
        return kExitFailed;
      }
      if (json) {
        // A fresh one-line writer for each tag: closing its outermost object appends the newline,
        // which puts each object on a line of its own.
        JsonWriter w(true);
        w.BeginObject();
        w.StringMember("index", tag.indexPath);
        w.StringMember("tag", TagLabel(tag));
        w.StringMember("key", tag.keyExpression);
        w.StringMember("for", tag.forExpression);
        w.StringMember("type", std::string(1, tag.typeLetter));
        w.IntMember("length", tag.keyLength);
        w.BoolMember("unique", tag.unique);
        w.BoolMember("descending", tag.descending);
        w.IntMember("keys", keys);
        w.EndObject();
        out.Put(w.text());
        continue;
      }
      table.AddRow({TagLabel(tag), tag.keyExpression, tag.forExpression, std::string(1, tag.typeLetter),
                    std::to_string(tag.keyLength), tag.unique ? "yes" : "no",
                    tag.descending ? "descending" : "ascending", std::to_string(keys)});
    }
  }
  if (!json) out.Put(table.Text());
  return FinishOutput(kName, out);
}

}  // namespace cli
