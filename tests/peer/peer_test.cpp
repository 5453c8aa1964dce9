// Every fixture table exported with `orval export --deleted`, as CSV and as JSON lines, must
// read, value by value, as python3-dbfread and python3-dbf read the table itself
// (peer_compare.py does the reading and the comparison). The tables.txt lists of
// tests/fixtures/peer and tests/fixtures/langdrivers, the DBF fixtures and the sample table are
// the tables, each with the code page its text is in. The peers also read the id byte of each
// of our language drivers as the code page the driver reads (langdriver_ids.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "run_orval.h"

namespace {

struct PeerTable {
  std::string path;  // under the fixtures directory
  std::string codePage;
};

void PrintTo(const PeerTable& t, std::ostream* os) { *os << t.path << " (" << t.codePage << ")"; }

std::vector<PeerTable> Tables() {
  std::vector<PeerTable> tables = {
      {"dbf/PEOPLE3.DBF", "ascii"}, {"dbf/FOX.DBF", "ascii"}, {"../../samples/PLANETS.DBF", "cp1252"}};
  for (const char* dir : {"peer", "langdrivers"}) {
    std::ifstream in(testenv::FixturesDir() + "/" + dir + "/tables.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      PeerTable t;
      fields >> t.path >> t.codePage;
      t.path = std::string(dir) + "/" + t.path;
      tables.push_back(t);
    }
  }
  return tables;
}

class PeerTest : public ::testing::TestWithParam<PeerTable> {};

TEST_P(PeerTest, ExportReadsAsThePeersReadTheTable) {
  testenv::TempDir home;
  const std::string table = testenv::FixturesDir() + "/" + GetParam().path;
  for (const char* form : {"csv", "json"}) {
    const std::string file = home.File(std::string("out.") + (form[0] == 'c' ? "csv" : "jsonl"));
    OrvalRun r = RunOrval({"export", "--deleted", std::string("--") + form, file, table}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out, err;
    int status = RunPythonFile(ORVAL_PEER_COMPARE, {table, file, GetParam().codePage}, home, &out, &err);
    ASSERT_NE(status, -1) << "no /usr/bin/python3";
    EXPECT_EQ(status, 0) << form << ": " << err;
  }
}

std::string TableName(const ::testing::TestParamInfo<PeerTable>& info) {
  std::string name;
  for (char c : info.param.path)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerTest, ::testing::ValuesIn(Tables()), TableName);

// The comparison itself must see a difference: a CSV with one value changed fails.
TEST(PeerCompare, FindsAChangedValue) {
  testenv::TempDir home;
  const std::string table = testenv::FixturesDir() + "/peer/NOMEMO.DBF";
  const std::string csv = home.File("out.csv");
  OrvalRun r = RunOrval({"export", "--deleted", "--csv", csv, table}, home);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text;
  {
    std::ifstream in(csv, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  size_t at = text.find("0.25");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "0.26");
  std::ofstream(csv, std::ios::binary | std::ios::trunc) << text;
  std::string out, err;
  EXPECT_EQ(RunPythonFile(ORVAL_PEER_COMPARE, {table, csv, "cp850"}, home, &out, &err), 1);
  EXPECT_NE(err.find("PRICE"), std::string::npos) << err;
}

// The peers guess a table's code page from its header byte 29: a table written with our driver's
// id is read in our driver's code page by them too.
TEST(PeerLanguageIds, PeersReadEachDriversIdAsItsCodePage) {
  testenv::TempDir home;
  OrvalRun r = RunOrval({"langdrivers", "--json"}, home);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string listing = home.File("langdrivers.json");
  std::ofstream(listing) << r.out;
  std::string out, err;
  int status = RunPythonFile(ORVAL_LANGDRIVER_IDS, {listing, home.path()}, home, &out, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << out << err;
  EXPECT_NE(out.find("dbfread and dbf agree on the code page of 31 id bytes"), std::string::npos) << out << err;
}

}  // namespace
