// orval index keys: every key of one tag in key order (or from the end) with its record number.
#include <cmath>
#include <cstdio>

#include "index_commands.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"

namespace cli {

namespace {

constexpr char kName[] = "index keys";

// Pads with zeros to a fixed width, so year 987, month 3, day 5 gives 0987-03-05.
std::string DateText(const orval::Date& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
  return text;
}

// A record number right-aligned in ten columns.
std::string Padded(uint32_t record) {
  // The largest 32-bit number, 4294967295, has exactly ten digits, so the column always fits;
  // record 42 gets eight spaces before it. The size test keeps the unsigned subtraction from
  // wrapping.
  std::string n = std::to_string(record);
  return std::string(n.size() < 10 ? 10 - n.size() : 0, ' ') + n;
}

// The key as text: character keys in UTF-8, numbers as decimals, dates as YYYY-MM-DD (a blank
// date as nothing).
std::string KeyText(const orval::IndexKey& k) {
  // Only dates are formatted here; numbers and character keys already carry their text.
  switch (k.kind) {
    case orval::IndexKey::Kind::Date: return k.blankDate ? std::string() : DateText(k.date);
    default: return k.text;
  }
}

// Writes one object for one key. Unlike the plain listing, which shows a blank date as nothing,
// this gives null, so a reader can tell it from an empty character key.
void WriteJson(Output& out, const orval::IndexKey& k) {
  JsonWriter w(true);
  w.BeginObject();
  w.Key("key");
  switch (k.kind) {
    case orval::IndexKey::Kind::Number:
      // JSON has no notation for infinity or NaN, so such a key is written as a string; a finite
      // one keeps the digits of its text rather than being formatted again from the double.
      if (std::isfinite(k.number))
        w.Number(k.text);
      else
        w.String(k.text);
      break;
    case orval::IndexKey::Kind::Date:
      if (k.blankDate)
        w.Null();
      else
        w.String(DateText(k.date));
      break;
    default: w.Utf8String(k.text); break;
  }
  w.IntMember("recno", k.record);
  w.EndObject();
  out.Put(w.text());
}

}  // namespace

// Settles which index and which tag are meant, then streams the keys through a callback, so the
// command itself never holds the whole list.
int IndexKeys(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = {{"tag", "NAME", "the tag of the production index (or of the --index MDX file)"},
                                   IndexFileSpec("the NDX file (or, with --tag, the MDX file) to read"),
                                   {"reverse", nullptr, "from the last key to the first"},
                                   {"json", nullptr, "write one JSON object a key: {\"key\": ..., \"recno\": N}"}};
  for (const OptionSpec& s : TableOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] (--tag NAME | --index FILE) TABLE",
              "Prints every key of a tag in key order with its record number: character keys as\n"
              "text converted from the table's code page, numeric keys as numbers, date keys as\n"
              "YYYY-MM-DD.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  const std::vector<std::string> files = o.Values("index");
  if (files.size() > 1) return UsageError(kName, "give one --index FILE");
  if (!o.Has("tag") && files.empty()) return UsageError(kName, "give --tag NAME or --index FILE");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  std::unique_ptr<orval::Index> index;
  const std::string path = files.empty() ? std::string() : files[0];
  if (orval::Status s = orval::Index::Open(*t.cursor, path, &index); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  // Tag 0 is used unasked only when the index has exactly one tag; otherwise a name is required.
  int tag = 0;
  if (o.Has("tag")) {
    tag = index->FindTag(*o.Value("tag"));
    if (tag < 0) {
      ReportFailure(kName, orval::Status(orval::Code::IndexNotFound, "no tag " + *o.Value("tag")));
      return kExitFailed;
    }
  } else if (index->tags().size() != 1) {
    // This usage error can come only after the table and index are open, since the number of tags
    // is not known before.
    return UsageError(kName, "the file has several tags: give --tag NAME");
  }
  const bool json = o.Has("json");
  Output out(stdout);
  orval::Status s = index->Keys(static_cast<size_t>(tag), o.Has("reverse"), [&](const orval::IndexKey& k) {
    if (json)
      WriteJson(out, k);
    else
      out.Put(Padded(k.record) + "  " + KeyText(k) + "\n");
    // Reports a failed write back to Keys through the callback's result, as there is no use in
    // reading on once output is lost.
    return !out.failed();
  });
  if (!s.ok()) {
    // Keys gathered before the failure are pushed out first, so they are not left behind the error
    // message.
    out.Flush();
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return FinishOutput(kName, out);
}

}  // namespace cli
