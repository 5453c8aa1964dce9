// orval langdrivers: the language drivers with their id bytes and code pages, as a table and as
// JSON, each one as the library describes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "orval/language_drivers.h"
#include "run_orval.h"

namespace {

// Runs orval langdrivers in its table and JSON forms and checks fixed entries and the number of
// drivers. The table's length is compared with the library's own list, while Python parses the
// JSON and checks fixed totals, so a new driver needs the numbers in the script changed too. The
// last test covers the usage text and refused arguments.
class LangDriversCommand : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(LangDriversCommand, ReadableTable) {
  OrvalRun r = RunOrval({"langdrivers"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Finding the heading at position 0 makes it the first line, with nothing printed before it.
  EXPECT_EQ(r.out.rfind("name      id    code page  ANSI page  collation   language\n", 0), 0u) << r.out;
  for (const char* line : {
           "VL437US0  0x1B  437        1252       byte order  English (US)\n",
           "VL850ML0  0x37  850        1252       alphabet    English (US), multilingual\n",
           "VL1252WE  0x58  1252       1252       alphabet    Western European\n",
           "VL1252AN  0x57  1252       1252       alphabet    Windows ANSI\n",
           "VL866RU0  0x26  866        1251       alphabet    Russian\n",
           "VL852CZ0  0x1F  852        1250       alphabet    Czech\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
  // One heading line plus one line for each driver; an added or missing line changes the count.
  const size_t lines = static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_EQ(lines, 1 + orval::LanguageDrivers().size());
}

TEST_F(LangDriversCommand, JsonListsEveryDriver) {
  OrvalRun r = RunOrval({"langdrivers", "--json"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string path = home_.File("langdrivers.json");
  // The temporary stream closes at the end of the statement, so the file is complete when Python
  // opens it.
  std::ofstream(path) << r.out;
  std::string err;
  // The chained comparison demands 31 ids with no duplicate. Id 27 is the 0x1B of the table form.
  int checked = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "assert d[0] == {'name': 'VL437US0', 'id': 27, 'codePage': 437, 'ansiCodePage': 1252,\n"
      "                'collation': 'byte order', 'language': 'English (US)'}, d[0]\n"
      "ids = [x['id'] for x in d]\n"
      "assert len(ids) == len(set(ids)) == 31, ids\n"
      "assert all(5 <= i <= 99 and i != 50 for i in ids), ids\n"
      "assert {x['codePage'] for x in d} == {437, 850, 852, 860, 863, 865, 866, 1252}, d\n"
      "assert [x['name'] for x in d if x['collation'] == 'byte order'] == ['VL437US0'], d\n",
      path, home_, &err);
  // A negative result means the script could not be run, which skips the test; a failed assertion
  // gives a nonzero status and reaches the check below.
  if (checked < 0) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(checked, 0) << err << r.out;
}

TEST_F(LangDriversCommand, HelpAndWrongArguments) {
  OrvalRun r = RunOrval({"langdrivers", "--help"}, home_);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: orval langdrivers [OPTIONS]"), std::string::npos) << r.out;
  r = RunOrval({"langdrivers", "extra"}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unexpected argument 'extra'"), std::string::npos) << r.err;
  r = RunOrval({"langdrivers", "--langdriver", "VL850ML0"}, home_);
  EXPECT_EQ(r.status, 2) << "it starts no driver and takes none of its options";
}

}  // namespace
