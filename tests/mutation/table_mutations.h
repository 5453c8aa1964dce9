// The fixture tables with their memo and index files, and seeded random damage done to a copy
// of one: bytes of headers and field descriptors changed, files cut at block and record
// boundaries, counts and lengths inflated, memo references out of range or no numbers, record
// bytes changed.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mutation {

using Bytes = std::vector<uint8_t>;

struct TableFile {
  std::string name;  // "MEMO3.DBT"
  Bytes bytes;
};

struct Table {
  std::string label;             // "peer/MEMO3"
  std::vector<TableFile> files;  // the table file first, then its memo and index files
};

// Every DBF table under the fixture directories that hold tables, each with the files of the
// same base name beside it.
std::vector<Table> FixtureTables(const std::string& fixturesDir);

// One to three kinds of damage done to table's files in place; what was done, for the report.
std::string Mutate(Table* table, std::mt19937_64& random);

}  // namespace mutation
