// orval seek: the record of a key in an index tag's key order, or every record of the key, in
// the list forms.
#include <cstdio>

#include "command.h"
#include "key_order.h"
#include "record_output.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

// Parses the options, opens the table, puts the cursor in the chosen key order and only then
// parses KEY, since its reading depends on that order. The key becomes a range on the cursor, so
// --all is a plain walk to the range's end. When the range is empty, --soft drops it and seeks
// onward from the same key. The cursor ends up on the record to print, and WriteFrom starts there
// without moving it first.
constexpr char kName[] = "seek";

// Writes the record the cursor stands on and, with all, every record after it (in the range).
orval::Status WriteFrom(orval::Cursor& cursor, RecordOutput& out, bool all) {
  for (;;) {
    if (orval::Status s = out.Write(cursor); !s.ok()) return s;
    if (!all) return orval::Status();
    orval::Status s = cursor.Next();
    // Running out of records is the normal end of --all, so it becomes success; other failures go
    // back to the caller.
    if (s.Is(orval::Code::EndOfTable)) return orval::Status();
    if (!s.ok()) return s;
  }
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  for (const OptionSpec& s : KeyOrderSpecs()) specs.push_back(s);
  specs.push_back({"soft", nullptr, "when no key matches, the record with the next key"});
  specs.push_back({"all", nullptr, "every record whose key matches, not only the first"});
  specs.push_back({"fields", "NAME,...", "only these fields, in this order"});
  specs.push_back({"deleted", nullptr, "deleted records match too"});
  for (const OptionSpec& s : OutputFormSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "TABLE (--tag NAME | --index FILE) KEY [--soft] [--all] [OPTIONS]",
              "Prints the first record whose key in the tag's key order matches KEY, in the forms\n"
              "of list; with --all every record whose key matches. KEY is text for character tags\n"
              "(it matches every key that begins with it), a number for numeric tags and\n"
              "YYYY-MM-DD for date tags. When no key matches the command fails, unless --soft asks\n"
              "for the record with the next key instead (that one record, also with --all).",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 2) return UsageError(kName, "give one TABLE and one KEY");
  if (!WantsKeyOrder(o)) return UsageError(kName, "give --tag or --index");
  OutputForm form = OutputForm::Table;
  if (!ParseOutputForm(o, &form, &error)) return UsageError(kName, error);
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  orval::Cursor& cursor = *t.cursor;
  RecordWalk walk;
  if (!ParseRecordWalk(o, cursor, &walk, &error)) return UsageError(kName, error);
  if (!ApplyKeyOrder(kName, o, cursor)) return kExitFailed;
  const std::string& text = o.positional()[1];
  orval::KeyBound bound;
  if (!ParseKey(text, cursor.order(), &bound.key, &error)) return UsageError(kName, error);
  // One bound serves as both ends of the range, so the prefix flag is what widens it: with it, the
  // text SMI takes in SMITH and SMILEY.
  bound.prefix = MatchesPrefix(cursor.order());
  orval::Status s = cursor.SetIncludeDeleted(walk.deleted);
  // The records of the key are the range from the key to the key; the first of them is the
  // first record of the range.
  if (s.ok()) s = cursor.SetRange(&bound, &bound);
  if (s.ok()) s = cursor.First();
  const bool inRange = s.ok();
  bool found = inRange;
  if (s.Is(orval::Code::EndOfTable)) {
    // The next key lies outside the range, so the range must go before the seek. The assignment
    // also replaces EndOfTable, which lets a plain miss reach the message below instead of
    // ReportFailure.
    s = cursor.ClearRange();
    if (s.ok() && o.Has("soft")) {
      s = cursor.Seek(bound.key, orval::SeekMode::AtOrAfter);
      found = s.ok();
      // No later key either: cleared to success so that this too is told as a missing key, with
      // found still false.
      if (s.Is(orval::Code::EndOfTable)) s = orval::Status();
    }
    if (s.ok() && !found) {
      std::fprintf(stderr, "orval %s: no record has the key '%s'%s\n", kName, text.c_str(),
                   o.Has("soft") ? " or a key after it" : "");
      return kExitFailed;
    }
  }
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  Output out(stdout);
  RecordOutput records(out, form, walk, *t.decoder, kName);
  records.Begin();
  // After a soft seek the range is gone, and --all would run on to the end of the table; inRange
  // limits that case to one record.
  s = WriteFrom(cursor, records, o.Has("all") && inRange);
  return FinishRecords(kName, out, records, s);
}

const Command kCommand(kName, "print the record of a key in an index tag's order", Main);

}  // namespace
}  // namespace cli
