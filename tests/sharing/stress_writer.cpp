// One of the processes of the stress test, through the public API: stress_writer DIR TABLE ID
// COUNT opens the table shared, answers "ready" and waits for a line "go". Then COUNT times it
// appends a record of its own and changes one of its records chosen at random, under that
// record's lock. Last it reads each of its records back, answers "done N" with the number that
// do not hold what it wrote last (or "err ..." when a call failed), and ends at the end of its
// input.
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "orval/database.h"
#include "orval/record.h"

namespace {

struct Values {
  std::string name;
  double amount;
  orval::Date day;
};

orval::Status Set(orval::Record* r, const Values& v) {
  orval::Status s = r->SetText("NAME", v.name);
  if (s.ok()) s = r->SetNumber("AMOUNT", v.amount);
  if (s.ok()) s = r->SetDate("DAY", v.day);
  return s;
}

bool Holds(orval::Cursor& c, const Values& v) {
  orval::Value name, amount, day;
  if (!c.GetValue("NAME", &name).ok() || !c.GetValue("AMOUNT", &amount).ok() || !c.GetValue("DAY", &day).ok())
    return false;
  return name.text == v.name && amount.number == v.amount && day.date.year == v.day.year &&
         day.date.month == v.day.month && day.date.day == v.day.day;
}

int Fail(const orval::Status& s) {
  std::cout << "err " << s.ToString() << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: stress_writer DIR TABLE ID COUNT\n");
    return 2;
  }
  const int id = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> c;
  orval::Status s = orval::Engine::Start({}, &engine);
  if (s.ok()) s = orval::Database::Open(engine.get(), argv[1], &db);
  if (s.ok()) s = db->OpenTable(argv[2], {}, &c);
  if (!s.ok()) return Fail(s);
  std::cout << "ready" << std::endl;
  std::string line;
  if (!std::getline(std::cin, line) || line != "go") return 1;
  std::mt19937 random(static_cast<unsigned>(id) * 7919u + 17u);
  std::map<uint32_t, Values> mine;
  std::vector<uint32_t> numbers;
  for (int i = 0; i < count; ++i) {
    const Values added{"W" + std::to_string(id) + "-" + std::to_string(i),
                       id * 10000.0 + i,
                       {2000 + i % 20, static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + id)}};
    orval::Record r = c->NewRecord();
    uint32_t n = 0;
    if (!(s = Set(&r, added)).ok() || !(s = c->Append(r, &n)).ok()) return Fail(s);
    mine[n] = added;
    numbers.push_back(n);
    // A record of its own, changed under its lock.
    const uint32_t k = numbers[random() % numbers.size()];
    const Values changed{"U" + std::to_string(id) + "-" + std::to_string(i),
                         -(id * 10000.0 + i) / 4,
                         {1990 + id, static_cast<uint16_t>(1 + i % 12), static_cast<uint16_t>(1 + i % 28)}};
    orval::Record edit;
    if (!(s = c->GoTo(k)).ok() || !(s = c->LockRecord()).ok() || !(s = c->EditRecord(&edit)).ok() ||
        !(s = Set(&edit, changed)).ok() || !(s = c->Update(edit)).ok() || !(s = c->UnlockRecord()).ok())
      return Fail(s);
    mine[k] = changed;
  }
  int wrong = 0;
  for (const auto& [n, v] : mine) {
    if (!(s = c->GoTo(n)).ok()) return Fail(s);
    if (!Holds(*c, v)) ++wrong;
  }
  std::cout << "done " << wrong << std::endl;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
