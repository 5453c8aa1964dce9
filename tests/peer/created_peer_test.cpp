// Tables that `orval create` makes, at each level with every field type the level offers, read
// by python3-dbfread and python3-dbf as they were created, with the header bytes other
// programs expect of a fresh file (created_tables.py).
#include <gtest/gtest.h>

#include "run_orval.h"

namespace {

struct Created {
  const char* label;
  const char* level;
  const char* version;
  std::vector<std::string> fields;  // NAME:TYPE:WIDTH:DECIMALS
};

void PrintTo(const Created& c, std::ostream* os) { *os << c.label; }

class CreatedPeerTest : public ::testing::TestWithParam<Created> {};

TEST_P(CreatedPeerTest, ThePeersReadTheTableAsCreated) {
  testenv::TempDir home;
  const std::string table = home.File("T.DBF");
  std::vector<std::string> args = {"create", table, "--level", GetParam().level};
  for (const std::string& f : GetParam().fields) args.push_back(f);
  OrvalRun r = RunOrval(args, home);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> check = {table, GetParam().version};
  check.insert(check.end(), GetParam().fields.begin(), GetParam().fields.end());
  std::string out, err;
  const int status = RunPythonFile(ORVAL_CREATED_TABLES, check, home, &out, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << err;
}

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
