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

constexpr char kName[] = "info";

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
  if (h.languageId) s += ", header byte " + HexByte(h.languageId);
  if (!p.codePage) return s + ", code page unknown";
  s += ", code page " + std::to_string(p.codePage);
  return t.decoder ? s : s + " (not convertible to UTF-8)";
}

// A field name in UTF-8; without a decoder, its bytes outside ASCII are U+FFFD.
std::string NameText(const OpenedTable& t, const std::string& name) {
  if (t.decoder) return t.decoder->ToUtf8(name);
  std::string s;
  for (unsigned char c : name) s += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string("\xEF\xBF\xBD");
  return s;
}

void PrintText(Output& out, const OpenedTable& t, const orval::TableHeader& h, uint32_t held) {
  const orval::TableProperties& p = t.cursor->properties();
  TextTable head({"table", p.path});
  head.AddRow({"version", HexByte(h.version)});
  head.AddRow({"level", std::to_string(p.level)});
  head.AddRow({"last update", DateText(h)});
  head.AddRow({"records", std::to_string(h.recordCount)});
  head.AddRow({"records in file", std::to_string(held)});
  head.AddRow({"header length", std::to_string(h.headerLength)});
  head.AddRow({"record length", std::to_string(h.recordLength)});
  head.AddRow({"production index", h.productionIndex ? "yes" : "no"});
  head.AddRow({"language driver", LanguageText(t, h)});
  out.Put(head.Text());
  out.Put("\n");
  TextTable fields({"#", "name", "type", "width", "decimals", "tag"});
  for (const orval::Field& f : t.cursor->fields())
    fields.AddRow({std::to_string(f.number), NameText(t, f.name), std::string(1, f.letter), std::to_string(f.width),
                   std::to_string(f.decimals), f.tagged ? "yes" : "no"});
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
  j.IntMember("languageId", h.languageId);
  j.IntMember("codePage", p.codePage);
  j.Key("fields");
  j.BeginArray();
  for (const orval::Field& f : t.cursor->fields()) {
    j.BeginObject();
    j.Utf8StringMember("name", NameText(t, f.name));
    j.StringMember("type", std::string(1, f.letter));
    j.IntMember("width", f.width);
    j.IntMember("decimals", f.decimals);
    j.BoolMember("tagged", f.tagged);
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
              "record length, production-index flag, language driver), the records the file holds\n"
              "(fewer than the header counts when it was cut) and its fields (name, type letter,\n"
              "width, decimals, whether the production index has a tag on it).",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::NotShown, &t)) return e;
  // The count first: a shared table's header copy is then the one it was counted against.
  uint32_t held = 0;
  orval::TableHeader h;
  orval::Status s = t.cursor->RecordCount(&held);
  if (s.ok()) s = t.cursor->ReadHeader(&h);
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
