// Runs the index fixtures' self-test, one group of its cases per test: the generator makes the
// committed MDX, NDX and DBF files byte for byte, index_check.py finds them sound and finds the
// faults of damaged copies, and the expression and FOR tags hold the keys of the records that
// python3-dbf reads.
#include <gtest/gtest.h>

#include "run_orval.h"

namespace {

class IndexFixtures : public ::testing::TestWithParam<std::string> {};

TEST_P(IndexFixtures, SelfTest) {
  testenv::TempDir scratch;
  std::string out, err;
  int status = RunPythonFile(ORVAL_INDEX_FIXTURE_TEST, {GetParam()}, scratch, &out, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << out << err;
}

INSTANTIATE_TEST_SUITE_P(Groups, IndexFixtures, ::testing::Values("Regeneration", "Soundness", "PeerRecords", "Damage"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
