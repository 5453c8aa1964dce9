// Tables written by independent programs (the committed fixtures) decode to the header and the
// fields that python3-dbfread reads from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf_file_fixture.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_header_check.h"

namespace peer_header_test {
namespace {

using dbftest::Bytes;

// Adapters that fit the engine's calls to the LanguageServices slots, which pass a context pointer
// first. The context goes unused here, so Decode hands over nullptr for it.
Result OpenById(void*, uint8_t id, uint32_t* ld) { return EngineLdOpenById(id, ld); }
// The handle arrives by value, so whatever EngineLdClose writes through its pointer reaches only
// this local copy.
void CloseLd(void*, uint32_t ld) { EngineLdClose(&ld); }
void UpperName(void*, uint32_t ld, char* name) { EngineLdUpperName(ld, name); }

// The driver's decoding of a file's header, in the peer script's form.
std::string Decode(const std::string& path) {
  Bytes file = dbftest::ReadFile(path);
  // CheckHeaderStart receives a bare pointer without a length, so the size has to be tested before
  // the call. The same holds for headerLength and CountDescriptors below.
  if (file.size() < dbf::kHeaderSize) return "short file";
  dbf::HeaderStart s{};
  if (Result rc = dbf::CheckHeaderStart(file.data(), true, &s)) return "header start refused: " + std::to_string(rc);
  if (file.size() < s.headerLength) return "short header";
  uint16_t count = dbf::CountDescriptors(file.data(), s.headerLength);
  // At least one element, so that fields.data() points at real storage even when the header holds
  // no descriptors.
  std::vector<dbf::DbfField> fields(count ? count : 1);
  dbf::LanguageServices ld{nullptr, OpenById, CloseLd, UpperName};
  dbf::HeaderCheck check{};
  if (Result rc = dbf::CheckHeaderRest(s, file.data(), count, false, ld, fields.data(), &check))
    return "header refused: " + std::to_string(rc);
  // A successful check may leave a language driver open in its result, and closing that is the
  // caller's part.
  if (check.languageDriver) EngineLdClose(&check.languageDriver);
  char line[200];
  std::snprintf(line, sizeof line,
                "header version=0x%02X records=%u headerLength=%u recordLength=%u production=%u languageId=%u\n",
                s.version, s.recordCount, s.headerLength, s.recordLength, s.productionFlag, s.languageId);
  std::string out = "table " + path + "\n" + line;
  for (uint16_t i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "field %s %c %u %u\n", fields[i].name, fields[i].letter, fields[i].width,
                  fields[i].decimals);
    out += line;
  }
  return out;
}

std::vector<std::string> FixtureTables() {
  std::vector<std::string> tables;
  for (const char* name : {"PEOPLE3.DBF", "FOX.DBF"}) tables.push_back(testenv::FixturesDir() + "/dbf/" + name);
  std::ifstream list(testenv::FixturesDir() + "/peer/tables.txt");
  // Each entry is the text up to the first space. A line without a space is taken whole, because
  // find then gives npos.
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#')
      tables.push_back(testenv::FixturesDir() + "/peer/" + line.substr(0, line.find(' ')));
  return tables;
}

class PeerHeaderTest : public dbftest::DbfFileTest {};

TEST_F(PeerHeaderTest, FixturesDecodeAsThePeerReadsThem) {
  if (!EngineFileExists("/usr/bin/python3")) GTEST_SKIP() << "no peer reader";
  std::vector<std::string> tables = FixtureTables();
  // A missing or shortened list would otherwise let the comparison pass on the two fixed tables
  // alone.
  ASSERT_GE(tables.size(), 12u);
  std::string out = dir_.File("peer.txt");
  std::string command = "/usr/bin/python3 " ORVAL_PEER_HEADER;
  for (const std::string& t : tables) command += " " + t;
  // Error output goes into the same file, so that the search below can tell a missing Python
  // module, which skips the test, from a real failure.
  command += " > " + out + " 2>&1";
  int status = std::system(command.c_str());
  Bytes text = dbftest::ReadFile(out);
  std::string peer(text.begin(), text.end());
  if (status != 0 && peer.find("No module named") != std::string::npos) GTEST_SKIP() << peer;
  ASSERT_EQ(status, 0) << peer;
  std::string ours;
  // Both sides are compared as one text, so the tables must be decoded in the order of the command
  // line.
  for (const std::string& t : tables) ours += Decode(t);
  EXPECT_EQ(ours, peer);
}

}  // namespace
}  // namespace peer_header_test
