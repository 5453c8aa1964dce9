// orval types: what the driver offers: its driver type, table types with their limits, the
// field types of each table type, the index types and the default file extensions.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "json_writer.h"
#include "report.h"
#include "text_table.h"

namespace cli {
namespace {

constexpr char kName[] = "types";

std::string Hex(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%03X", v);
  return buf;
}

std::string Width(const orval::FieldType& f) {
  if (f.minWidth == f.maxWidth) return std::to_string(f.maxWidth);
  return std::to_string(f.minWidth) + "-" + std::to_string(f.maxWidth);
}

void PrintText(const orval::Capabilities& c) {
  std::printf("driver type %s: %s (databases of type %s)\n", c.driver.name.c_str(), c.driver.description.c_str(),
              c.driver.databaseType.c_str());
  std::printf("default extensions: data %s, production index %s, memo %s\n", c.extensions.data.c_str(),
              c.extensions.index.c_str(), c.extensions.memo.c_str());

  std::printf("\ntable types:\n");
  TextTable tables({"no", "name", "description", "level", "max record", "max fields", "max name"});
  for (const orval::TableType& t : c.tableTypes)
    tables.AddRow({std::to_string(t.number), t.name, t.description, std::to_string(t.tableLevel),
                   std::to_string(t.maxRecordLength), std::to_string(t.maxFields),
                   std::to_string(t.maxFieldNameLength)});
  tables.Print(stdout, "  ");

  for (const orval::TableType& t : c.tableTypes) {
    std::printf("\nfield types of %s (table type %u):\n", t.name.c_str(), t.number);
    TextTable fields({"no", "name", "description", "physical", "reads as", "width", "decimals"});
    for (const orval::FieldType& f : t.fieldTypes)
      fields.AddRow({std::to_string(f.number), f.name, f.description, Hex(f.physicalType),
                     orval::LogicalTypeName(f.logicalType, f.logicalSubtype), Width(f), std::to_string(f.maxDecimals)});
    fields.Print(stdout, "  ");
  }

  std::printf("\nindex types:\n");
  TextTable indexes({"no", "name", "description", "method", "extension", "maintained"});
  for (const orval::IndexType& i : c.indexTypes)
    indexes.AddRow({std::to_string(i.number), i.name, i.description, i.method, i.extension,
                    i.maintained ? "yes" : "no"});
  indexes.Print(stdout, "  ");
}

void PrintJson(const orval::Capabilities& c) {
  JsonWriter j;
  j.BeginObject();
  j.Key("driver");
  j.BeginObject();
  j.Key("name"), j.String(c.driver.name);
  j.Key("description"), j.String(c.driver.description);
  j.Key("databaseType"), j.String(c.driver.databaseType);
  j.EndObject();
  j.Key("extensions");
  j.BeginObject();
  j.Key("data"), j.String(c.extensions.data);
  j.Key("index"), j.String(c.extensions.index);
  j.Key("memo"), j.String(c.extensions.memo);
  j.EndObject();
  j.Key("tableTypes");
  j.BeginArray();
  for (const orval::TableType& t : c.tableTypes) {
    j.BeginObject();
    j.Key("number"), j.Int(t.number);
    j.Key("name"), j.String(t.name);
    j.Key("description"), j.String(t.description);
    j.Key("storage"), j.String(t.storage);
    j.Key("tableLevel"), j.Int(t.tableLevel);
    j.Key("maxRecordLength"), j.Int(t.maxRecordLength);
    j.Key("maxFields"), j.Int(t.maxFields);
    j.Key("maxFieldNameLength"), j.Int(t.maxFieldNameLength);
    j.Key("fieldTypes");
    j.BeginArray();
    for (const orval::FieldType& f : t.fieldTypes) {
      j.BeginObject();
      j.Key("number"), j.Int(f.number);
      j.Key("name"), j.String(f.name);
      j.Key("description"), j.String(f.description);
      j.Key("physicalType"), j.Int(f.physicalType);
      j.Key("logicalType"), j.String(orval::LogicalTypeName(f.logicalType, f.logicalSubtype));
      j.Key("minWidth"), j.Int(f.minWidth);
      j.Key("maxWidth"), j.Int(f.maxWidth);
      j.Key("maxDecimals"), j.Int(f.maxDecimals);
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
    j.Key("number"), j.Int(i.number);
    j.Key("name"), j.String(i.name);
    j.Key("description"), j.String(i.description);
    j.Key("method"), j.String(i.method);
    j.Key("extension"), j.String(i.extension);
    j.Key("maintained"), j.Bool(i.maintained);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  std::fputs(j.text().c_str(), stdout);
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  specs.push_back({"json", nullptr, "write JSON instead of tables"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.Has("help")) {
    PrintHelp(stdout, kName, "[OPTIONS]",
              "Shows what the driver offers: its driver type, its table types with their limits,\n"
              "the field types each table type offers, its index types and the default extensions\n"
              "of a table's files.",
              specs);
    return kExitOk;
  }
  if (!o.positional().empty()) return UsageError(kName, "unexpected argument '" + o.positional()[0] + "'");
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(o, &engine)) return kExitFailed;
  orval::Capabilities caps;
  orval::Status s = engine->GetCapabilities(&caps);
  if (!s.ok()) {
    ReportFailure(s);
    return kExitFailed;
  }
  if (o.Has("json"))
    PrintJson(caps);
  else
    PrintText(caps);
  if (s = engine->Shutdown(); !s.ok()) {
    ReportFailure(s);
    return kExitFailed;
  }
  return kExitOk;
}

const Command kCommand(kName, "list the driver, table, field and index types", Main);

}  // namespace
}  // namespace cli
