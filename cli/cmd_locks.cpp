// orval locks: which locks other processes and programs hold on a table right now, as the
// operating system reports them; the table is not opened and no lock is taken.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "json_writer.h"
#include "orval/database.h"
#include "output.h"
#include "report.h"
#include "table_open.h"
#include "text_table.h"

namespace cli {
namespace {

// Asks the operating system which locks others hold on a table and prints them as a table or as
// JSON. Main starts an engine, opens the table's directory as a database and lets ProbeLocks fill
// the list and the table's full path; the printers only format that list. An empty list is a
// normal result and not a failure.
constexpr char kName[] = "locks";

std::string RecordsText(const orval::LockInfo& l) {
  // Only record locks have record numbers, so other kinds get an empty cell. A lock on records 5
  // to 9 reads "5-9", and one on record 5 alone reads "5".
  if (l.kind != orval::LockInfo::Kind::Record) return "";
  std::string first = std::to_string(l.firstRecord);
  return l.lastRecord == l.firstRecord ? first : first + "-" + std::to_string(l.lastRecord);
}

void PrintText(Output& out, const std::vector<orval::LockInfo>& locks) {
  TextTable table({"lock", "records", "process"});
  for (const orval::LockInfo& l : locks)
    table.AddRow({orval::LockKindName(l.kind), RecordsText(l), l.pid > 0 ? std::to_string(l.pid) : ""});
  out.Put(table.Text());
}

void PrintJson(Output& out, const std::string& path, const std::vector<orval::LockInfo>& locks) {
  JsonWriter j;
  j.BeginObject();
  j.StringMember("path", path);
  j.Key("locks");
  j.BeginArray();
  for (const orval::LockInfo& l : locks) {
    j.BeginObject();
    j.StringMember("kind", orval::LockKindName(l.kind));
    // Unlike the text form, JSON gives both ends even for a single record, so a lock on record 5
    // has first 5 and last 5.
    if (l.kind == orval::LockInfo::Kind::Record) {
      j.IntMember("first", l.firstRecord);
      j.IntMember("last", l.lastRecord);
    }
    // A pid of 0 or less means that the holder is not known; the member is then left out, as the
    // text form leaves the cell blank.
    if (l.pid > 0) j.IntMember("pid", l.pid);
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  out.Put(j.text());
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  specs.push_back({"json", nullptr, "write JSON instead of a table"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Lists the locks that other processes and programs hold on a table right now:\n"
              "an exclusive open, the table write lock, the guard and mark bytes, and the\n"
              "locked records, one line per lock, with the holding process where the system\n"
              "tells it. The operating system is asked about the byte ranges xBase programs\n"
              "lock, without taking any; the table is not opened. Nothing locked is no failure.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  std::string dir, name, path;
  SplitTablePath(o.positional()[0], &dir, &name);
  // Declared after the engine it is opened with, so that it is destroyed before it.
  std::unique_ptr<orval::Database> database;
  std::vector<orval::LockInfo> locks;
  orval::Status s = orval::Database::Open(engine.get(), dir, &database);
  if (s.ok()) s = database->ProbeLocks(name, &locks, &path);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  Output out(stdout);
  // JSON is tested first, so a script gets an object with an empty locks array when nothing is
  // locked. In text form the message goes to standard error and standard output stays empty.
  if (o.Has("json"))
    PrintJson(out, path, locks);
  else if (locks.empty())
    std::fprintf(stderr, "orval locks: no other process holds a lock on %s\n", path.c_str());
  else
    PrintText(out, locks);
  return FinishOutput(kName, out);
}

const Command kCommand(kName, "list the locks other programs hold on a table", Main);

}  // namespace
}  // namespace cli
