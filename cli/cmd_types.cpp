// orval types: what the driver offers: its driver type, table types with their limits, the
// field types of each table type, the index types and the default file extensions.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"
#include "text_table.h"

namespace cli {
namespace {

// One constant serves the registration below and the usage and failure messages, so the name a
// user types and the name errors are reported under stay the same.
constexpr char kName[] = "types";

// Pads to at least three hex digits: 5 gives 0x005 and 257 gives 0x101. The longest result,
// 0xFFFF, takes six characters and the closing null, which fits the eight bytes of buf.
std::string Hex(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%03X", v);
  return buf;
}

// Equal limits collapse to one number, others are joined by a hyphen: 8 and 8 give "8", while 1
// and 254 give "1-254".
std::string Width(const orval::FieldType& f) {
  if (f.minWidth == f.maxWidth) return std::to_string(f.maxWidth);
  return std::to_string(f.minWidth) + "-" + std::to_string(f.maxWidth);
}

void PrintText(Output& out, const orval::Capabilities& c) {
  out.Printf("driver type %s: %s (databases of type %s)\n", c.driver.name.c_str(), c.driver.description.c_str(),
             c.driver.databaseType.c_str());
  out.Printf("default extensions: data %s, production index %s, memo %s\n", c.extensions.data.c_str(),
             c.extensions.index.c_str(), c.extensions.memo.c_str());

  out.Printf("\ntable types:\n");
  // The cells of each AddRow below follow the order of these headings, so a column added here
  // needs its cell at the same place in the row.
  TextTable tables({"no", "name", "description", "level", "max record", "max fields", "max name"});
  for (const orval::TableType& t : c.tableTypes)
    tables.AddRow({std::to_string(t.number), t.name, t.description, std::to_string(t.tableLevel),
                   std::to_string(t.maxRecordLength), std::to_string(t.maxFields),
                   std::to_string(t.maxFieldNameLength)});
  out.Put(tables.Text("  "));

  // A second pass over the same list, so that the summary of table types is complete before the
  // details start. The TextTable is made inside the loop to keep the rows of one table type out of
  // the next one's table.
  for (const orval::TableType& t : c.tableTypes) {
    out.Printf("\nfield types of %s (table type %u):\n", t.name.c_str(), t.number);
    TextTable fields({"no", "name", "description", "physical", "reads as", "width", "decimals"});
    for (const orval::FieldType& f : t.fieldTypes)
      fields.AddRow({std::to_string(f.number), f.name, f.description, Hex(f.physicalType),
                     orval::LogicalTypeName(f.logicalType, f.logicalSubtype), Width(f), std::to_string(f.maxDecimals)});
    out.Put(fields.Text("  "));
  }

  out.Printf("\nindex types:\n");
  TextTable indexes({"no", "name", "description", "method", "extension", "maintained"});
  for (const orval::IndexType& i : c.indexTypes)
    indexes.AddRow(
        {std::to_string(i.number), i.name, i.description, i.method, i.extension, i.maintained ? "yes" : "no"});
  out.Put(indexes.Text("  "));
}

// Collects the whole document in j and hands it over once at the end, so every object and array
// opened must be closed again before j.text() is read. It carries what PrintText leaves out or
// merges: the storage of a table type and the two width limits as separate numbers.
void PrintJson(Output& out, const orval::Capabilities& c) {
  JsonWriter j;
  j.BeginObject();
  j.Key("driver");
  j.BeginObject();
  j.StringMember("name", c.driver.name);
  j.StringMember("description", c.driver.description);
  j.StringMember("databaseType", c.driver.databaseType);
  j.EndObject();
  j.Key("extensions");
  j.BeginObject();
  j.StringMember("data", c.extensions.data);
  j.StringMember("index", c.extensions.index);
  j.StringMember("memo", c.extensions.memo);
  j.EndObject();
  j.Key("tableTypes");
  j.BeginArray();
  for (const orval::TableType& t : c.tableTypes) {
    j.BeginObject();
    j.IntMember("number", t.number);
    j.StringMember("name", t.name);
    j.StringMember("description", t.description);
    j.StringMember("storage", t.storage);
    j.IntMember("tableLevel", t.tableLevel);
    j.IntMember("maxRecordLength", t.maxRecordLength);
    j.IntMember("maxFields", t.maxFields);
    j.IntMember("maxFieldNameLength", t.maxFieldNameLength);
    j.Key("fieldTypes");
    j.BeginArray();
    for (const orval::FieldType& f : t.fieldTypes) {
      j.BeginObject();
      j.IntMember("number", f.number);
      j.StringMember("name", f.name);
      j.StringMember("description", f.description);
      // Written as a plain number, where PrintText shows hex: 257 here is 0x101 there.
      j.IntMember("physicalType", f.physicalType);
      j.StringMember("logicalType", orval::LogicalTypeName(f.logicalType, f.logicalSubtype));
      j.IntMember("minWidth", f.minWidth);
      j.IntMember("maxWidth", f.maxWidth);
      j.IntMember("maxDecimals", f.maxDecimals);
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();
  j.Key("indexTypes");
  j.BeginArray();
  for (const orval::IndexType& i : c.indexTypes) {
    j.BeginObject();
    j.IntMember("number", i.number);
    j.StringMember("name", i.name);
    j.StringMember("description", i.description);
    j.StringMember("method", i.method);
    j.StringMember("extension", i.extension);
    j.BoolMember("maintained", i.maintained);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  out.Put(j.text());
}

// Arguments are settled before the engine starts, so help and usage errors need no working
// configuration.
int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  // The extended list goes to both Parse and PrintHelp, which keeps the help in step with what is
  // accepted.
  specs.push_back({"json", nullptr, "write JSON instead of tables"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS]",
              "Shows what the driver offers: its driver type, its table types with their limits,\n"
              "the field types each table type offers, its index types and the default extensions\n"
              "of a table's files.",
              specs);
    return kExitOk;
  }
  if (!o.positional().empty()) return UsageError(kName, "unexpected argument '" + o.positional()[0] + "'");
  std::unique_ptr<orval::Engine> engine;
  // StartEngine has already printed the reason for a failure, so only the exit status is left to
  // give.
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  orval::Capabilities caps;
  orval::Status s = engine->GetCapabilities(&caps);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  Output out(stdout);
  if (o.Has("json"))
    PrintJson(out, caps);
  else
    PrintText(out, caps);
  // A failed shutdown makes the command fail even though the listing has been produced by then.
  // Otherwise the result of FinishOutput decides the exit status.
  if (s = engine->Shutdown(); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return FinishOutput(kName, out);
}

// Constructing this object is what registers the command. Command keeps the pointers it is given,
// which is why the name and summary must have static lifetime.
const Command kCommand(kName, "list the driver, table, field and index types", Main);

}  // namespace
}  // namespace cli
