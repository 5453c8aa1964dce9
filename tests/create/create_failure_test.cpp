// A creation that fails half-way, its writes cut off at every point in each of its files as a
// full disk would, leaves nothing it made behind and does not touch what it did not make.
#include <gtest/gtest.h>

#include <fstream>

#include "api_fixture.h"
#include "create_support.h"
#include "file_bytes.h"
#include "orval/index.h"
#include "write_failure.h"

namespace {

using createtest::F;
using createtest::FilesIn;
using createtest::Tag;

struct Cut {
  const char* file;
  uint64_t bytes;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.file << " after " << c.bytes << " bytes"; }

class CreateFailureTest : public ApiFixture<::testing::TestWithParam<Cut>> {
 protected:
  void TearDown() override {
    host::ClearWriteFailure();
    ApiFixture::TearDown();
  }
  orval::TableSpec Spec() {
    orval::TableSpec spec;
    spec.fields = {F("NAME", 'C', 20), F("AMOUNT", 'N', 10, 2), F("NOTES", 'M')};
    spec.tags = {Tag("NAME", "NAME"), Tag("AMT", "AMOUNT", "AMOUNT > 0", false, true),
                 orval::TagSpec{"EXTRA", "UPPER(NAME)", "", false, false, "other.mdx"},
                 orval::TagSpec{"", "AMOUNT", "", false, false, "amount.ndx"}};
    spec.options.mdxBlockSize = 1024;
    return spec;
  }
};

TEST_P(CreateFailureTest, NothingItMadeStays) {
  // An MDX file of another table that the creation adds a tag to, and an unrelated file.
  {
    orval::TableSpec other;
    other.fields = {F("NAME", 'C', 20)};
    other.tags = {orval::TagSpec{"OWN", "NAME", "", false, false, "other.mdx"}};
    ASSERT_TRUE(db_->CreateTable("OTHER", other).ok());
  }
  std::ofstream(dir_.File("keep.txt")) << "unrelated";
  const std::vector<std::string> before = FilesIn(dir_.path());
  host::FailWritesAfter(GetParam().file, GetParam().bytes);
  const orval::Status s = db_->CreateTable("T", Spec());
  const bool cut = host::WriteFailureHappened();
  host::ClearWriteFailure();
  if (!cut) {
    // The file takes fewer bytes than the cut: nothing failed.
    EXPECT_TRUE(s.ok()) << s.ToString();
    return;
  }
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(FilesIn(dir_.path()), before) << s.ToString();
  // The other table's MDX file keeps its own tag only, and holds together.
  std::unique_ptr<orval::Cursor> c;
  ASSERT_TRUE(db_->OpenTable("OTHER", {}, &c).ok());
  std::unique_ptr<orval::Index> index;
  ASSERT_TRUE(orval::Index::Open(*c, dir_.File("other.mdx"), &index).ok());
  ASSERT_EQ(index->tags().size(), 1u);
  EXPECT_EQ(index->tags()[0].name, "OWN");
  orval::IndexCheck check;
  ASSERT_TRUE(index->Check(&check).ok());
  EXPECT_EQ(check.faults(), 0u);
  c.reset();
  // Nothing is in the way of the same creation once the disk has room.
  EXPECT_TRUE(db_->CreateTable("T", Spec()).ok());
}

std::vector<Cut> Cuts() {
  std::vector<Cut> cuts;
  for (const char* file : {"T.DBF", "T.DBT", "T.MDX", "other.mdx", "amount.NDX"})
    for (uint64_t bytes : {0, 1, 100, 512, 1024, 2100, 3072, 4100, 6000, 8192}) cuts.push_back(Cut{file, bytes});
  return cuts;
}

INSTANTIATE_TEST_SUITE_P(Cuts, CreateFailureTest, ::testing::ValuesIn(Cuts()),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                           std::string name;
                           for (const char* p = info.param.file; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name + "_" + std::to_string(info.param.bytes);
                         });

}  // namespace
