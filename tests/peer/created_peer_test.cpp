// Tables that `orval create` and `orval import` make, read by python3-dbfread and python3-dbf:
// empty ones at each level with every field type the level offers, with the header bytes other
// programs expect of a fresh file (created_tables.py), and imported ones with their values.
#include <gtest/gtest.h>

#include <cstdio>

#include "run_orval.h"

namespace {

struct Created {
  const char* label;
  const char* level;
  // Two hex digits that the script gets as the expected version. The cases with a memo field have
  // 83 or 8B, those without have 03.
  const char* version;
  std::vector<std::string> fields;  // NAME:TYPE:WIDTH:DECIMALS
};

// GoogleTest finds this overload through the argument's type and prints the label in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Created& c, std::ostream* os) { *os << c.label; }

class CreatedPeerTest : public ::testing::TestWithParam<Created> {};

// The same field strings serve twice, as arguments for the create command and as what the script
// expects to find. A field that the command altered on its way into the table would therefore show
// up as a difference.
TEST_P(CreatedPeerTest, ThePeersReadTheTableAsCreated) {
  testenv::TempDir home;
  const std::string table = home.File("T.DBF");
  std::vector<std::string> args = {"create", table, "--level", GetParam().level};
  for (const std::string& f : GetParam().fields) args.push_back(f);
  OrvalRun r = RunOrval(args, home);
  ASSERT_EQ(r.status, 0) << r.err;
  // The script takes the table first, then the version, then the fields in table order.
  std::vector<std::string> check = {table, GetParam().version};
  check.insert(check.end(), GetParam().fields.begin(), GetParam().fields.end());
  std::string out, err;
  const int status = RunPythonFile(ORVAL_CREATED_TABLES, check, home, &out, &err);
  // A status of -1 means that python could not be run at all; it is checked first so that this is
  // not taken for a difference in the table.
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << err;
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, CreatedPeerTest,
    ::testing::Values(Created{"Level3",
                              "3",
                              "83",
                              {"NAME:C:20:0", "AMOUNT:N:19:4", "COUNT:N:4:0", "BORN:D:8:0", "ACTIVE:L:1:0",
                               "NOTES:M:10:0"}},
                      Created{"Level3Plain", "3", "03", {"NAME:C:254:0", "AMOUNT:N:10:2"}},
                      Created{"Level4",
                              "4",
                              "8B",
                              {"NAME:C:20:0", "AMOUNT:N:20:2", "RATE:F:20:18", "BORN:D:8:0", "ACTIVE:L:1:0",
                               "_VELLOLOCK:C:24:0", "NOTES:M:10:0"}},
                      Created{"Level4Plain", "4", "03", {"NAME:C:20:0", "RATE:F:12:3", "_VELLOLOCK:C:8:0"}},
                      Created{"Level5",
                              "5",
                              "8B",
                              {"NAME:C:20:0", "AMOUNT:N:20:2", "RATE:F:12:3", "BORN:D:8:0", "ACTIVE:L:1:0",
                               "_VELLOLOCK:C:16:0", "NOTES:M:10:0", "PIC:G:10:0", "RAW:B:10:0"}}),
    [](const ::testing::TestParamInfo<Created>& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// Tables that `orval import` makes from a CSV file, with values of every field type the level
// offers, memo values, a deleted record and accented text, exported and compared with what
// the peers read from the tables (peer_compare.py). Level-4 memo files have 512-byte blocks,
// the only size python3-dbfread reads.
struct Imported {
  const char* label;
  const char* level;
  const char* langDriver;
  const char* codePage;  // as python names it
  // Must be encodable in codePage and fit the 40 bytes of NAME once converted. It must also have a
  // character boundary after its sixth UTF-8 byte, where the deleted row cuts it.
  const char* text;      // UTF-8, in the code page
};

void PrintTo(const Imported& c, std::ostream* os) { *os << c.label; }

class ImportedPeerTest : public ::testing::TestWithParam<Imported> {};

TEST_P(ImportedPeerTest, ThePeersReadWhatWasImported) {
  testenv::TempDir home;
  const Imported& c = GetParam();
  const bool level3 = std::string(c.level) == "3", level5 = std::string(c.level) == "5";
  const std::string text = c.text;
  // The header sets the column count: six at level 3, seven with RATE, nine with PIC and RAW. Each
  // row below adds commas under the same conditions, so a new column has to be added to all four
  // lines.
  std::string csv = std::string("_deleted,NAME,AMOUNT,BORN,ACTIVE,NOTES") + (level3 ? "" : ",RATE") +
                    (level5 ? ",PIC,RAW" : "") + "\n";
  // The memo text holds a line break inside its quotes, so this one record spans two lines of the
  // CSV file.
  csv += "F,\"" + text + "\",12.50,1990-01-31,T,\"" + text + "\nsecond line\"" + (level3 ? "" : ",0.125") +
         (level5 ? ",48656c6c6f,00ff10" : "") + "\n";
  // The cut is made in bytes, not characters: "Größe" gives "Größ", as ö and ß take two bytes
  // each. This is the deleted record, and its memo is empty.
  csv += "T,\"" + text.substr(0, 6) + "\",-3.00,2001-12-01,F," + (level3 ? "" : ",") + (level5 ? ",," : "") + "\n";
  // A live record with nothing but a memo, so that empty values of the other types are compared as
  // well.
  csv += "F,,,,,\"" + text + "\"" + (level3 ? "" : ",") + (level5 ? ",," : "") + "\n";
  const std::string in = home.File("in.csv");
  {
    // Binary mode keeps the line ends as they were built, and the file is closed before the import
    // opens it.
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(csv.data(), 1, csv.size(), f);
    std::fclose(f);
  }
  const std::string table = home.File("T.DBF");
  // BORN and ACTIVE are in the CSV header but get no field argument, so their types are left to
  // the import command.
  std::vector<std::string> args = {"import",
                                   table,
                                   "--csv",
                                   in,
                                   "--level",
                                   c.level,
                                   "--langdriver",
                                   c.langDriver,
                                   "--memo-block-size",
                                   "512",
                                   "NAME:C:40",
                                   "AMOUNT:N:10:2",
                                   "NOTES:M"};
  if (!level3) args.push_back("RATE:F:12:3");
  if (level5) {
    args.push_back("PIC:G");
    args.push_back("RAW:B");
  }
  OrvalRun r = RunOrval(args, home);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* form : {"csv", "json"}) {
    const std::string file = home.File(std::string("out.") + (form[0] == 'c' ? "csv" : "jsonl"));
    // Without --deleted the second row would be missing from the export, and the count checked
    // below could not be reached.
    r = RunOrval({"export", "--deleted", std::string("--") + form, file, table}, home);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string out, err;
    const int status = RunPythonFile(ORVAL_PEER_COMPARE, {table, file, c.codePage}, home, &out, &err);
    ASSERT_NE(status, -1) << "no /usr/bin/python3";
    EXPECT_EQ(status, 0) << form << ": " << err;
    // The count proves that the script really compared all three rows; a comparison of no rows
    // would also find no difference.
    EXPECT_NE(out.find("2 live and 1 deleted"), std::string::npos) << out;
  }
}

// Level 4 runs through the code pages, with text that uses letters particular to each. Levels 3
// and 5 have one case apiece, which covers the narrower and the wider set of columns.
INSTANTIATE_TEST_SUITE_P(CodePages, ImportedPeerTest,
                         ::testing::Values(Imported{"Level3", "3", "VL437US0", "cp437", "Größe café naïve Ñandú"},
                                           Imported{"Level4cp437", "4", "VL437DE0", "cp437", "Größe café naïve Ñandú"},
                                           Imported{"Level4cp850", "4", "VL850ML0", "cp850", "Ærøskøbing façade ÿ"},
                                           Imported{"Level4cp852", "4", "VL852CZ0", "cp852", "Příliš žluťoučký kůň"},
                                           Imported{"Level4cp860", "4", "VL860PT0", "cp860", "Ação coração Ãõ"},
                                           Imported{"Level4cp863", "4", "VL863CF0", "cp863", "Été à Québec, ça"},
                                           Imported{"Level4cp865", "4", "VL865DA0", "cp865", "Ærø Åse Søren"},
                                           Imported{"Level4cp866", "4", "VL866RU0", "cp866", "Съешь же ещё"},
                                           Imported{"Level4cp1252", "4", "VL1252WE", "cp1252", "Œuvre € naïve"},
                                           Imported{"Level5", "5", "VL850DE0", "cp850", "Größe café"}),
                         [](const ::testing::TestParamInfo<Imported>& info) { return std::string(info.param.label); });

}  // namespace
