#include "table_open.h"

#include "engine_start.h"
#include "input_request.h"
#include "report.h"

namespace cli {

OpenedTable::~OpenedTable() {
  // In reverse of opening: the cursor belongs to the database, both to the engine.
  cursor.reset();
  database.reset();
  engine.reset();
}

std::vector<OptionSpec> TableOptionSpecs() {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  specs.push_back({"answer", "CHOICE", "the choice (its keyword or number) to make when the driver asks and standard "
                                      "input is no terminal"});
  specs.push_back({"encoding", "NAME", "the character set of the table's text (a code page number or a name such as "
                                       "cp1250, windows-1252, latin-1 or utf-8), in place of the table's own"});
  return specs;
}

void SplitTablePath(const std::string& path, std::string* dir, std::string* name) {
  size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OpenTableArgument(const Options& options, const std::string& path, OpenedTable* table) {
  if (!StartEngine(options, &table->engine)) return false;
  AnswerInputRequests(table->engine.get(), options.Value("answer"));
  std::string dir, name;
  SplitTablePath(path, &dir, &name);
  orval::Status s = orval::Database::Open(table->engine.get(), dir, &table->database);
  if (s.ok()) s = table->database->OpenTable(name, orval::OpenOptions{true, false}, &table->cursor);
  if (!s.ok()) {
    ReportFailure(s);
    return false;
  }
  std::string error;
  bool decoder = options.Has("encoding")
                     ? TextDecoder::ForName(*options.Value("encoding"), &table->decoder, &error)
                     : TextDecoder::ForCodePage(table->cursor->properties().codePage, &table->decoder, &error);
  if (!decoder) {
    std::fprintf(stderr, "orval: %s: %s\n", error.c_str(), table->cursor->properties().path.c_str());
    return false;
  }
  return true;
}

}  // namespace cli
