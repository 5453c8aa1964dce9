// A program that holds locks on a table through the public API, for the tests that run two
// processes: lock_holder DIR TABLE [exclusive] opens the table (shared unless asked for
// exclusively, read/write), answers "ready", then reads one command a line and answers "ok" or
// "err 0xCODE":
//   lock N [WAITMS]   lock record N (waiting WAITMS, default 0)
//   unlock N          give record N's lock back
//   table [WAITMS]    take one level of the table lock
//   untable           give one level back
//   close             close the cursor, which gives every lock back
//   open              open the table again as at the start (the commands above need it open)
//   text N FIELD      record N's value of FIELD: "ok TEXT"
// It ends at the end of its input, leaving its locks to the system.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "orval/database.h"

namespace {

std::string Answer(const orval::Status& s) {
  if (s.ok()) return "ok";
  char buf[16];
  std::snprintf(buf, sizeof buf, "err 0x%04X", static_cast<unsigned>(s.code()));
  return buf;
}

orval::LockOptions Wait(std::istringstream& words) {
  orval::LockOptions o;
  o.waitMs = 0;
  words >> o.waitMs;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "exclusive")) {
    std::fprintf(stderr, "usage: lock_holder DIR TABLE [exclusive]\n");
    return 2;
  }
  const orval::OpenOptions options{false, argc == 4};
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  orval::Status s = orval::Engine::Start({}, &engine);
  if (s.ok()) s = orval::Database::Open(engine.get(), argv[1], &db);
  if (s.ok()) s = db->OpenTable(argv[2], options, &cursor);
  std::cout << (s.ok() ? "ready" : Answer(s)) << std::endl;
  if (!s.ok()) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    uint32_t record = 0;
    words >> command;
    if (!cursor && command != "open") {
      std::cout << Answer(orval::Status(orval::Code::InvalidState, "the table is not open")) << std::endl;
      continue;
    }
    if (command == "lock" && words >> record) {
      s = cursor->GoTo(record);
      if (s.ok()) s = cursor->LockRecord(Wait(words));
    } else if (command == "unlock" && words >> record) {
      s = cursor->GoTo(record);
      if (s.ok()) s = cursor->UnlockRecord();
    } else if (command == "table") {
      s = cursor->LockTable(Wait(words));
    } else if (command == "untable") {
      s = cursor->UnlockTable();
    } else if (command == "close") {
      s = cursor->Close();
    } else if (command == "open") {
      cursor.reset();
      s = db->OpenTable(argv[2], options, &cursor);
    } else if (std::string field; command == "text" && words >> record >> field) {
      std::string text;
      s = cursor->GoTo(record);
      if (s.ok()) s = cursor->GetText(field, &text);
      if (s.ok()) {
        std::cout << "ok " << text << std::endl;
        continue;
      }
    } else {
      s = orval::Status(orval::Code::InvalidParameter, "unknown command");
    }
    std::cout << Answer(s) << std::endl;
  }
  return 0;
}
