// orval info: a table's header and its fields.
#include <cstdio>

#include "command.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"
#include "table_open.h"
#include "text_table.h"

namespace cli {
namespace {

// Opens one table, reads its record count and header, and writes both with the field list as text
// tables or as one JSON object. Main gathers everything before it creates the output, so a failed
// read prints no partial report. PrintText and PrintJson take the same header, count and cursor
// properties and share the small text helpers. A protected table changes the shape of both forms:
// rights and field access are added, and the tag mark is withheld.
constexpr char kName[] = "info";

// The numbers are printed as the header holds them, without a check: 1998, 3 and 7 give
// 1998-03-07, and a header with no date gives 0000-00-00.
std::string DateText(const orval::TableHeader& h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", h.year, h.month, h.day);
  return buf;
}

// The language driver, the header's language byte when it holds one, and the code page the
// text is read in (a mark of another program names its own), or why it cannot be read.
std::string LanguageText(const OpenedTable& t, const orval::TableHeader& h) {
  const orval::TableProperties& p = t.cursor->properties();
  std::string s = p.languageDriver;
  // A language byte of 0 is left out here, while the JSON form writes it as a number.
  if (h.languageId) s += ", header byte " + HexByte(h.languageId);
  // Code page 0 stands for unknown, so this test comes before the decoder's: without it such a
  // table would be shown as having code page 0.
  if (!p.codePage) return s + ", code page unknown";
  s += ", code page " + std::to_string(p.codePage);
  return t.decoder ? s : s + " (not convertible to UTF-8)";
}

// A field name in UTF-8; without a decoder, its bytes outside ASCII are U+FFFD.
std::string NameText(const OpenedTable& t, const std::string& name) {
  if (t.decoder) return t.decoder->ToUtf8(name);
  std::string s;
  // The loop variable must be unsigned: as a signed char, byte 0x9A would be negative, pass the
  // test below 0x80 and be copied as it is. Each byte outside ASCII gives one replacement
  // character, so the bytes 41 9A 42 become A, U+FFFD, B.
  for (unsigned char c : name) s += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
  return s;
}

// The rights of the user who opened a protected table.
std::string RightsText(const orval::TableProperties::Rights& r) {
  // The separator is added only once something stands before it: read and insert granted give
  // "read, insert", and no right at all gives "none". The remove right is shown under the name
  // delete, as in the JSON form.
  std::string s;
  for (auto [granted, name] :
       {std::pair{r.read, "read"}, {r.modify, "modify"}, {r.insert, "insert"}, {r.remove, "delete"}})
    if (granted) s += (s.empty() ? "" : ", ") + std::string(name);
  return s.empty() ? "none" : s;
}

const char* AccessText(orval::FieldAccess a) {
  switch (a) {
    case orval::FieldAccess::Full: return "full";
    case orval::FieldAccess::ReadOnly: return "read-only";
    case orval::FieldAccess::None: return "none";
  }
  // Reached only by a value outside the three cases; the switch has no default.
  return "?";
}

// A protected table's descriptors are enciphered: whether a field has a tag is not known.
std::string TagText(const orval::TableProperties& p, const orval::Field& f) {
  if (p.isProtected) return "?";
  return f.tagged ? "yes" : "no";
}

void PrintText(Output& out, const OpenedTable& t, const orval::TableHeader& h, uint32_t held) {
  const orval::TableProperties& p = t.cursor->properties();
  TextTable head({"table", p.path});
  head.AddRow({"version", HexByte(h.version)});
  head.AddRow({"level", std::to_string(p.level)});
  head.AddRow({"last update", DateText(h)});
  head.AddRow({"records", std::to_string(h.recordCount)});
  // Shown beside the header's own count so that the two can be compared: 50 in the header and 40
  // here mean that the file was cut.
  head.AddRow({"records in file", std::to_string(held)});
  head.AddRow({"header length", std::to_string(h.headerLength)});
  head.AddRow({"record length", std::to_string(h.recordLength)});
  head.AddRow({"production index", h.productionIndex ? "yes" : "no"});
  head.AddRow({"language driver", LanguageText(t, h)});
  head.AddRow({"protected", p.isProtected ? "yes" : "no"});
  if (p.isProtected) head.AddRow({"rights", RightsText(p.rights)});
  out.Put(head.Text());
  out.Put("\n");
  std::vector<std::string> columns = {"#", "name", "type", "width", "decimals", "tag"};
  if (p.isProtected) columns.push_back("access");
  TextTable fields(columns);
  for (const orval::Field& f : t.cursor->fields()) {
    std::vector<std::string> row = {std::to_string(f.number), NameText(t, f.name),        std::string(1, f.letter),
                                    std::to_string(f.width),  std::to_string(f.decimals), TagText(p, f)};
    // Must follow the same test as the column list above, so that each row has as many cells as
    // there are headings: seven for a protected table, six for others.
    if (p.isProtected) row.push_back(AccessText(f.access));
    fields.AddRow(row);
  }
  out.Put(fields.Text());
}

void PrintJson(Output& out, const OpenedTable& t, const orval::TableHeader& h, uint32_t held) {
  const orval::TableProperties& p = t.cursor->properties();
  JsonWriter j;
  j.BeginObject();
  j.StringMember("path", p.path);
  j.IntMember("version", h.version);
  j.IntMember("level", p.level);
  j.StringMember("lastUpdate", DateText(h));
  j.IntMember("recordCount", h.recordCount);
  j.IntMember("recordsInFile", held);
  j.IntMember("headerLength", h.headerLength);
  j.IntMember("recordLength", h.recordLength);
  j.BoolMember("productionIndex", h.productionIndex);
  j.StringMember("languageDriver", p.languageDriver);
  // The ids are written raw in JSON, zeros included, so a reader must take codePage 0 as unknown;
  // the text form says so in words.
  j.IntMember("languageId", h.languageId);
  j.IntMember("codePage", p.codePage);
  j.BoolMember("protected", p.isProtected);
  if (p.isProtected) {
    j.Key("rights");
    j.BeginObject();
    j.BoolMember("read", p.rights.read);
    j.BoolMember("modify", p.rights.modify);
    j.BoolMember("insert", p.rights.insert);
    j.BoolMember("delete", p.rights.remove);
    j.EndObject();
  }
  j.Key("fields");
  j.BeginArray();
  for (const orval::Field& f : t.cursor->fields()) {
    j.BeginObject();
    // NameText has already made the name UTF-8, with or without a decoder, which is why this
    // member is written by the UTF-8 call and not the one used for the other strings.
    j.Utf8StringMember("name", NameText(t, f.name));
    j.StringMember("type", std::string(1, f.letter));
    j.IntMember("width", f.width);
    j.IntMember("decimals", f.decimals);
    // A field has either tagged or access, never both. In a protected table the tag mark is not
    // known, so the member is left out rather than written as false, which would claim that no tag
    // exists.
    if (!p.isProtected) j.BoolMember("tagged", f.tagged);
    if (p.isProtected) j.StringMember("access", AccessText(f.access));
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  out.Put(j.text());
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"json", nullptr, "write JSON instead of tables"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Shows a table's header (version, level, last update, record count, header and\n"
              "record length, production-index flag, language driver, whether it is protected and\n"
              "the user's rights on it), the records the file holds (fewer than the header counts\n"
              "when it was cut) and its fields (name, type letter, width, decimals, whether the\n"
              "production index has a tag on it, the user's access to it).",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  // With TableText::NotShown the decoder may be null afterwards, and LanguageText and NameText
  // test for it. The header of a table in an unconvertible code page can thus still be shown.
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::NotShown, &t, false)) return e;
  // The count first: a shared table's header copy is then the one it was counted against.
  uint32_t held = 0;
  orval::TableHeader h;
  orval::Status s = t.cursor->RecordCount(&held);
  if (s.ok()) s = t.cursor->ReadHeader(&h);
  // Covers both reads, since ReadHeader runs only if the count succeeded.
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  Output out(stdout);
  if (o.Has("json"))
    PrintJson(out, t, h, held);
  else
    PrintText(out, t, h, held);
  return FinishOutput(kName, out);
}

const Command kCommand(kName, "show a table's header and fields", Main);

}  // namespace
}  // namespace cli
