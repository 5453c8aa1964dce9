// A first program: prints each record's number and its text fields in UTF-8.
// usage: list_text DIRECTORY TABLE
#include <orval/database.h>

#include <cstdio>
#include <memory>
#include <string>

// Opens the engine, a database directory and a table in turn, then prints one tab-separated line
// per record. One status runs through it all, so the first failure skips the later steps and
// decides the exit code.
int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s DIRECTORY TABLE\n", argv[0]), 2;
  // Destroyed in reverse order: the cursor first, the engine last.
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  orval::Status s = orval::Engine::Start({}, &engine);
  if (s.ok()) s = orval::Database::Open(engine.get(), argv[1], &db);
  if (s.ok()) s = db->OpenTable(argv[2], {.readOnly = true}, &cursor);
  for (s = s.ok() ? cursor->First() : s; s.ok(); s = cursor->Next()) {
    std::string line = std::to_string(cursor->recordNumber()), text;
    for (const orval::Field& f : cursor->fields())
      if (f.letter == 'C' && s.ok() && (s = cursor->GetText(f.number, &text)).ok()) line += "\t" + text;
    // Leaves before Next() can overwrite the failed status.
    if (!s.ok()) break;
    std::printf("%s\n", line.c_str());
  }
  if (s.Is(orval::Code::EndOfTable)) return 0;
  std::fprintf(stderr, "list_text: %s\n", s.ToString().c_str());
  return 1;
}
