// An MDX and an NDX of more than 10,000 keys, changed at random by the driver's tag code as
// record changes change them (a record's key out, its new key in, new records' keys added),
// against a sorted model: orval index check finds the files sound against their table, and
// orval index keys gives the model's keys in order; the independent checker agrees.
#include <algorithm>
#include <cstdio>
#include <random>

#include "dbf_writer.h"
#include "engine/binding.h"
#include "index_fixture.h"
#include "run_orval.h"

namespace indextest {
namespace {

class CliCheckTest : public IndexTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::string Value(std::mt19937& random) {
    char text[16];
    std::snprintf(text, sizeof text, "K%06u", static_cast<unsigned>(random() % 50000));
    return text;
  }
};

TEST_P(CliCheckTest, RandomChangesLeaveTheIndexWholeAgainstItsTable) {
  const bool mdx = GetParam();
  const std::string table = Path("CUST.DBF");
  const std::string index = Path(mdx ? "CUST.MDX" : "CUST.NDX");
  const NewTagDefinition d = Definition("NAME", "NAME", 'C', 10);
  if (mdx) {
    ASSERT_EQ(AddTag(index, d, 2), 0);
  } else {
    ASSERT_EQ(CreateNdxFile(index.c_str(), d, 0), 0);
  }
  IndexTag* t = Tag(index, mdx ? "NAME" : nullptr);
  ASSERT_NE(t, nullptr);
  std::mt19937 random(77);
  std::vector<std::string> values(1);  // by record number, from 1
  for (uint32_t r = 1; r <= 11000; ++r) {
    values.push_back(Value(random));
    Insert(t, CharKey(values[r], 10), r);
  }
  for (int change = 0; change < 4000; ++change) {
    if (change % 8 == 0) {
      values.push_back(Value(random));
      Insert(t, CharKey(values.back(), 10), static_cast<uint32_t>(values.size() - 1));
      continue;
    }
    const uint32_t r = 1 + random() % static_cast<uint32_t>(values.size() - 1);
    ASSERT_TRUE(Delete(t, CharKey(values[r], 10), r));
    values[r] = Value(random);
    Insert(t, CharKey(values[r], 10), r);
  }
  CloseAll();
  EngineCacheReleaseClass(kCacheClassIndex);

  DbfSpec spec;
  spec.fields = {{"NAME", 'C', 10, 0, mdx}};  // a production tag of its name flags the field
  spec.productionFlag = mdx ? 1 : 0;
  for (size_t r = 1; r < values.size(); ++r) spec.records.push_back(" " + values[r]);
  WriteDbf(table, spec);

  std::vector<std::string> select =
      mdx ? std::vector<std::string>{"--tag", "NAME"} : std::vector<std::string>{"--index", index};
  std::vector<std::string> check = {"index", "check"};
  if (!mdx) check.insert(check.end(), {"--index", index});
  check.push_back(table);
  OrvalRun run = RunOrval(check, dir_);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find((mdx ? "NAME: " : "CUST.NDX: ") + std::to_string(values.size() - 1) + " keys"),
            std::string::npos)
      << run.out;

  // The independent checker agrees, keys against records included.
  std::string out, err;
  EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {index, "--dbf", table}, dir_, &out, &err), 0) << out << err;

  std::vector<std::string> keys = {"index", "keys"};
  keys.insert(keys.end(), select.begin(), select.end());
  keys.push_back(table);
  run = RunOrval(keys, dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::pair<std::string, uint32_t>> model;
  for (size_t r = 1; r < values.size(); ++r) model.emplace_back(values[r], static_cast<uint32_t>(r));
  std::sort(model.begin(), model.end());
  std::string expected;
  for (const auto& [value, record] : model) {
    char line[40];
    std::snprintf(line, sizeof line, "%10u  %s\n", record, value.c_str());
    expected += line;
  }
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, CliCheckTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mdx" : "Ndx"; });

}  // namespace
}  // namespace indextest
