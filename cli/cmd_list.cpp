// orval list: a table's records, as an aligned table, CSV or JSON lines.
#include <cstdio>

#include "command.h"
#include "key_order.h"
#include "output.h"
#include "record_filter.h"
#include "record_output.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

// Walks a table's records and writes each one to standard output in the chosen form. Main checks
// the options, opens the table, and then prepares the cursor in a fixed order: key order, key
// range, record filter. Walk then moves the cursor and calls back for each record, which
// RecordOutput writes. After a full walk, unreadable values, an incomplete filter or missing
// records still turn the exit status to failure.
constexpr char kName[] = "list";

// --from and --to: the active order's range, inclusive at both ends.
bool ApplyKeyRange(const Options& o, orval::Cursor& cursor, std::string* error) {
  auto from = o.Value("from");
  auto to = o.Value("to");
  // Main calls this for every listing, so without either option it must succeed before it touches
  // the order, which a listing by record number has no use for.
  if (!from && !to) return true;
  const orval::OrderInfo& order = cursor.order();
  orval::KeyBound low, high;
  if (from && !ParseKey(*from, order, &low.key, error)) return false;
  if (to && !ParseKey(*to, order, &high.key, error)) return false;
  // Both ends share the flag. Where the order matches by prefix, --to C keeps the key COLE,
  // because a key that begins with the bound counts as equal to it.
  low.prefix = high.prefix = MatchesPrefix(order);
  orval::Status s = cursor.SetRange(from ? &low : nullptr, to ? &high : nullptr);
  if (!s.ok()) {
    // The failure is reported here, and the error text is then emptied as a signal to Main: empty
    // means already reported, while a text is a key that could not be read and becomes a usage
    // error.
    ReportFailure(kName, s);
    *error = {};
    return false;
  }
  return true;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  for (const OptionSpec& s : RecordWalkSpecs()) specs.push_back(s);
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  for (const OptionSpec& s : KeyOrderSpecs()) specs.push_back(s);
  specs.push_back({"from", "KEY", "in key order, from the first key at or after KEY (a text key: its beginning)"});
  specs.push_back({"to", "KEY", "in key order, up to the last key at or before KEY (a text key: its beginning)"});
  for (const OptionSpec& s : OutputFormSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Lists a table's records in record-number order, or with --tag or --index in the key\n"
              "order of an index tag: as a table with the record number first, as CSV or as JSON.\n"
              "Text is converted to UTF-8 from the table's code page. Deleted records are left out\n"
              "unless --deleted is given; --where keeps the records for which a condition holds;\n"
              "--from and --to keep the keys between them, both included. Keys are text for\n"
              "character tags (a text key matches every key that begins with it), numbers for\n"
              "numeric tags and YYYY-MM-DD for date tags. A memo value that cannot be read shows\n"
              "as null, with a line on standard error, and the exit status is 1; so it is when the\n"
              "file holds fewer records than its header counts.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OutputForm form = OutputForm::Table;
  if (!ParseOutputForm(o, &form, &error)) return UsageError(kName, error);
  if ((o.Has("from") || o.Has("to")) && !WantsKeyOrder(o))
    return UsageError(kName, "--from and --to need --tag or --index");
  OpenedTable t;
  // TableText::Shown matters: the decoder is dereferenced below without a test.
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  RecordWalk walk;
  if (!ParseRecordWalk(o, *t.cursor, &walk, &error)) return UsageError(kName, error);
  // The key order must be set before the range, since ApplyKeyRange reads the cursor's order to
  // know how to parse the keys.
  if (WantsKeyOrder(o) && !ApplyKeyOrder(kName, o, *t.cursor)) return kExitFailed;
  if (!ApplyKeyRange(o, *t.cursor, &error)) return error.empty() ? kExitFailed : UsageError(kName, error);
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  Output out(stdout);
  RecordOutput records(out, form, walk, *t.decoder, kName);
  records.Begin();
  orval::Status failed;
  bool atEnd = false;
  orval::Status s = Walk(
      *t.cursor, walk,
      [&] {
        // The callback can only say whether to go on, so the status is kept outside it. A closed
        // or full output stops the walk too, with failed still ok; FinishOutput then deals with
        // it.
        failed = records.Write(*t.cursor);
        return failed.ok() && !out.failed();
      },
      &atEnd);
  if (s.ok()) s = failed;
  if (!s.ok()) {
    // Puts out the records already written before the error message appears.
    out.Flush();
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (int e = FinishOutput(kName, out)) return e;
  // Each shortfall is reported, and any of them makes the exit status 1.
  const bool filtered = RecordFilterComplete(kName, *t.cursor);
  // Checked only when the walk reached the end. Both checks are made before the return below, so
  // that a failed filter does not keep the other report from being made.
  const int held = atEnd ? CheckRecordsHeld(kName, *t.cursor) : kExitOk;
  return filtered && held == kExitOk && !records.damagedValues() ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "list a table's records", Main);

}  // namespace
}  // namespace cli
