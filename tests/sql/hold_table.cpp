// hold_table TABLE: holds a table open exclusively, as another program would, until its
// standard input ends. It writes "held" to standard output once it holds the table, or its
// failure to standard error and exits 1.
#include <cstdio>
#include <memory>
#include <string>

#include "orval/database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hold_table TABLE\n");
    return 2;
  }
  const std::string path = argv[1];
  const size_t slash = path.rfind('/');
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  orval::Status s = orval::Engine::Start({}, &engine);
  if (s.ok()) s = orval::Database::Open(engine.get(), slash == std::string::npos ? "." : path.substr(0, slash), &db);
  if (s.ok()) s = db->OpenTable(path.substr(slash + 1), orval::OpenOptions{false, true}, &cursor);
  if (!s.ok()) {
    std::fprintf(stderr, "hold_table: %s\n", s.ToString().c_str());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
