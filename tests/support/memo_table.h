// A memo field added to an existing table, for tests that need a table with both a memo file
// and an index: the table is rewritten with a field NOTE M(10) after its others (records keep
// their numbers, so its index stays valid) and a level-4 DBT of 512-byte blocks holds the values.
#pragma once
#include <string>
#include <vector>

namespace testenv {

// values[i] is record i + 1's NOTE; an empty one leaves the reference blank. The table must have
// as many records as there are values.
void AddMemoField(const std::string& dbfPath, const std::string& dbtPath, const std::vector<std::string>& values);

}  // namespace testenv
