// orval langdrivers: the language drivers the engine ships, each with the id byte of the tables
// it reads and the code page of their text.
#include <cstdio>

#include "command.h"
#include "json_writer.h"
#include "options.h"
#include "orval/language_drivers.h"
#include "output.h"
#include "report.h"
#include "text_table.h"

namespace cli {
namespace {

// Asks the library for its language drivers and writes them as an aligned table or as a JSON
// array, one row or object for each driver in the order the library gives them. No engine is
// started and no table opened, so the command works without any data. Main parses the options,
// fetches the list once and passes it to one of the two printers.
constexpr char kName[] = "langdrivers";

// Both printers take the collation from here, so the table and the JSON use the same two words.
const char* CollationText(const orval::LanguageDriverInfo& d) { return d.byteOrder ? "byte order" : "alphabet"; }

void PrintText(Output& out, const std::vector<orval::LanguageDriverInfo>& drivers) {
  TextTable t({"name", "id", "code page", "ANSI page", "collation", "language"});
  // The id is shown in hexadecimal here but as a plain number in JSON: an id of 0x11 is 17 there.
  // Scripts that compare the two forms must convert it.
  for (const orval::LanguageDriverInfo& d : drivers)
    t.AddRow({d.name, HexByte(d.id), std::to_string(d.codePage), std::to_string(d.ansiCodePage), CollationText(d),
              d.language});
  out.Put(t.Text());
}

void PrintJson(Output& out, const std::vector<orval::LanguageDriverInfo>& drivers) {
  JsonWriter j;
  j.BeginArray();
  for (const orval::LanguageDriverInfo& d : drivers) {
    j.BeginObject();
    j.StringMember("name", d.name);
    j.IntMember("id", d.id);
    j.IntMember("codePage", d.codePage);
    j.IntMember("ansiCodePage", d.ansiCodePage);
    j.StringMember("collation", CollationText(d));
    j.StringMember("language", d.language);
    j.EndObject();
  }
  j.EndArray();
  out.Put(j.text());
}

int Main(const std::vector<std::string>& args) {
  const std::vector<OptionSpec> specs = {
      {"json", nullptr, "write JSON instead of a table"},
  };
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS]",
              "Lists the language drivers: the name a LANGDRIVER entry gives, the id byte of the\n"
              "tables each reads (header byte 29), the code page of their text, the other code page\n"
              "of its OEM/ANSI translation, its collation and its language. A table whose id byte\n"
              "is 1-4 or 100-254 and none of these is another program's code-page mark.",
              specs);
    return kExitOk;
  }
  // The command takes options only; the first stray argument is named in the message and ends the
  // run before the list is fetched.
  if (!o.positional().empty()) return UsageError(kName, "unexpected argument '" + o.positional()[0] + "'");
  const std::vector<orval::LanguageDriverInfo> drivers = orval::LanguageDrivers();
  Output out(stdout);
  if (o.Has("json"))
    PrintJson(out, drivers);
  else
    PrintText(out, drivers);
  // The exit status comes from finishing the output, so a list that could not be written does not
  // count as a success.
  return FinishOutput(kName, out);
}

const Command kCommand(kName, "list the language drivers with their id bytes and code pages", Main);

}  // namespace
}  // namespace cli
