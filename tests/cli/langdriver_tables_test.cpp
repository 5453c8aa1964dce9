// Tables of other programs whose header byte 29 is a language driver's id byte
// (tests/fixtures/langdrivers): they open at level 4 with that driver, and their text lists in
// UTF-8 from its code page. Ids that no driver has stay code-page marks or are refused.
#include <gtest/gtest.h>

#include "dbf_writer.h"
#include "run_orval.h"

namespace {

class LangDriverTables : public ::testing::Test {
 protected:
  static std::string Fixture(const std::string& name) { return testenv::FixturesDir() + "/langdrivers/" + name; }
  testenv::TempDir home_;
};

TEST_F(LangDriverTables, OpenWithTheirDriverAndListTheirLetters) {
  struct Table {
    const char* file;
    int id;
    int codePage;
    const char* driver;
    const char* csv;  // orval list --csv --deleted --fields NAME,COUNTRY
  };
  const Table tables[] = {
      {"GIS1252.DBF", 0x57, 1252, "VL1252AN",
       "_deleted,NAME,COUNTRY\r\nF,Zürich,Schweiz\r\nF,Besançon,France\r\nF,Šibenik – “Œ” €,Hrvatska\r\nT,,\r\n"},
      {"WE1252.DBF", 0x58, 1252, "VL1252WE",
       "_deleted,NAME,COUNTRY\r\nF,Ångström,Sverige\r\nF,Œdipe,France\r\nF,naïveté ‘ok’,Canada\r\n"},
      {"US437.DBF", 0x1B, 437, "VL437US0",
       "_deleted,NAME,COUNTRY\r\nF,Zoë Çava,USA\r\nT,ñandú ½ ±,Argentina\r\nF,Größe,Deutschland\r\n"},
      {"RU866.DBF", 0x26, 866, "VL866RU0",
       "_deleted,NAME,COUNTRY\r\nF,Москва,Россия\r\nF,Ёлка № 5,Россия\r\nF,Щука,Україна\r\n"},
      {"CZ852.DBF", 0x1F, 852, "VL852CZ0",
       "_deleted,NAME,COUNTRY\r\nF,Čapek,Česko\r\nF,Řeka Šárka,Česko\r\nF,Žluťoučký kůň,Česko\r\nF,Łódź,Polska\r\n"},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.file);
    OrvalRun r = RunOrval({"info", "--json", Fixture(t.file)}, home_);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string members[] = {"\"level\": 4", "\"languageId\": " + std::to_string(t.id),
                                   "\"codePage\": " + std::to_string(t.codePage),
                                   "\"languageDriver\": \"" + std::string(t.driver) + "\""};
    for (const std::string& member : members)
      EXPECT_NE(r.out.find(member), std::string::npos) << member << "\n" << r.out;
    r = RunOrval({"list", "--csv", "--deleted", "--fields", "NAME,COUNTRY", Fixture(t.file)}, home_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, t.csv);
  }
  OrvalRun r = RunOrval({"info", Fixture("GIS1252.DBF")}, home_);
  EXPECT_NE(r.out.find("language driver   VL1252AN, header byte 0x57, code page 1252\n"), std::string::npos) << r.out;
}

// 0x4D names a multi-byte code page (GBK) that no driver of ours reads: the open fails as the
// language-driver open did, and nothing is listed.
TEST_F(LangDriverTables, AnIdWithoutADriverIsRefused) {
  for (const char* command : {"info", "list", "count"}) {
    OrvalRun r = RunOrval({command, Fixture("GBK4D.DBF")}, home_);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_NE(r.err.find("(ErrBadLanguageDriver 0x273B)"), std::string::npos) << command << ": " << r.err;
  }
  // --encoding reads the text, not the header: the open still fails.
  OrvalRun r = RunOrval({"list", "--encoding", "gbk", Fixture("GBK4D.DBF")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("0x273B"), std::string::npos) << r.err;
}

// Code-page marks of other programs keep the default driver at level 25; their text is read in
// the code page the mark names.
TEST_F(LangDriverTables, CodePageMarksStayAtLevel25) {
  const std::pair<int, const char*> marks[] = {
      {0x01, "437"}, {0x02, "850"}, {0x03, "1252"}, {0x04, "10000"}, {0xC8, "1250"}};
  for (auto [id, codePage] : marks) {
    DbfSpec s;
    s.languageId = static_cast<uint8_t>(id);
    s.fields = {{"NAME", 'C', 6}};
    s.records = {
        " \x8A"
        "e"};
    const std::string path = home_.File("mark" + std::to_string(id) + ".dbf");
    WriteDbf(path, s);
    OrvalRun r = RunOrval({"info", "--json", path}, home_);
    ASSERT_EQ(r.status, 0) << id << ": " << r.err;
    const std::string members[] = {"\"level\": 25", "\"codePage\": " + std::string(codePage),
                                   "\"languageDriver\": \"VL437US0\""};
    for (const std::string& member : members)
      EXPECT_NE(r.out.find(member), std::string::npos) << id << " " << member << "\n" << r.out;
  }
}

TEST_F(LangDriverTables, EncodingSpellingsReadTheText) {
  // The 1252 table read as Latin-1 keeps its letters but not the characters 1252 adds at 0x80-0x9F.
  OrvalRun r = RunOrval({"list", "--csv", "--fields", "NAME", "--encoding", "latin-1", Fixture("GIS1252.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "NAME\r\nZürich\r\nBesançon\r\n\xC2\x8Aibenik \xC2\x96 \xC2\x93\xC2\x8C\xC2\x94 \xC2\x80\r\n");
  for (const char* spelling : {"866", "cp866", "CP-866", "ibm866"}) {
    r = RunOrval({"list", "--csv", "--fields", "NAME", "--encoding", spelling, Fixture("RU866.DBF")}, home_);
    ASSERT_EQ(r.status, 0) << spelling << ": " << r.err;
    EXPECT_EQ(r.out, "NAME\r\nМосква\r\nЁлка № 5\r\nЩука\r\n") << spelling;
  }
  r = RunOrval({"list", "--encoding", "latin-99", Fixture("RU866.DBF")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown encoding 'latin-99'"), std::string::npos) << r.err;
}

}  // namespace
