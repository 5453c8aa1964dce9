// Memo values as the public API reads them from the peers' tables in the three memo forms, and
// a damaged memo file that fails only the values it lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "api_fixture.h"
#include "memo_test_files.h"

namespace memotest {
namespace {

struct MemoTable {
  const char* name;  // MEMO3, CLIP, FOXP
  const char* memoExtension;
  std::string words[2];  // the words the values are made of, in the table's code page
  size_t deleted;        // the record that is marked deleted, 0-based
};

void PrintTo(const MemoTable& t, std::ostream* os) { *os << t.name; }

std::string Failed(Result code);

class ApiMemoTest : public ApiFixture<::testing::TestWithParam<MemoTable>> {
 protected:
  void CopyTable(const MemoTable& t) {
    for (const char* ext : {"DBF", t.memoExtension}) {
      std::string file = t.name;
      file.append(".").append(ext);
      std::filesystem::copy_file(testenv::FixturesDir() + "/peer/" + file, dir_.File(file));
    }
  }
  // The NOTE value of every record the cursor reaches; a failed read gives "<code>".
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (orval::Status s = cursor_->First(); s.ok(); s = cursor_->Next()) {
      orval::Value v;
      orval::Status got = cursor_->GetValue("NOTE", &v);
      if (!got.ok()) {
        notes.push_back(Failed(static_cast<Result>(got.code())));
        continue;
      }
      EXPECT_EQ(v.type, orval::Value::Type::Blob);
      notes.push_back(v.text);
    }
    return notes;
  }
};

std::string Failed(Result code) {
  std::string text = "<";
  text.append(std::to_string(code)).append(">");
  return text;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

TEST_P(ApiMemoTest, ValuesReadAsWritten) {
  const MemoTable& t = GetParam();
  CopyTable(t);
  ASSERT_TRUE(db_->OpenTable(std::string(t.name) + ".DBF", {}, &cursor_).ok());
  std::string first = "first ";
  first.append(t.words[0]);
  std::vector<std::string> want = {first, "", "line one\r\nline two, \"quoted\"", Repeat(t.words[1], 60)};
  // The deleted record is hidden.
  want.erase(want.begin() + static_cast<std::ptrdiff_t>(t.deleted));
  EXPECT_EQ(Notes(), want);
}

// The start of a value, for a view that shows no more of it: what the limit allows, and whether
// more follows.
TEST_P(ApiMemoTest, HeadOfAValueReadsOnlyItsStart) {
  const MemoTable& t = GetParam();
  CopyTable(t);
  ASSERT_TRUE(db_->OpenTable(std::string(t.name) + ".DBF", {}, &cursor_).ok());
  ASSERT_TRUE(cursor_->SetIncludeDeleted(true).ok());
  const uint16_t note = cursor_->FindField("NOTE")->number;
  const std::string last = Repeat(t.words[1], 60);
  ASSERT_TRUE(cursor_->GoTo(4).ok());
  orval::Value v;
  ASSERT_TRUE(cursor_->GetValueHead(note, 7, &v).ok());
  EXPECT_EQ(v.text, last.substr(0, 7));
  EXPECT_TRUE(v.cut);
  EXPECT_FALSE(v.blank);
  ASSERT_TRUE(cursor_->GetValueHead(note, static_cast<uint32_t>(last.size()), &v).ok());
  EXPECT_EQ(v.text, last);
  EXPECT_FALSE(v.cut);
  ASSERT_TRUE(cursor_->GoTo(2).ok());
  ASSERT_TRUE(cursor_->GetValueHead(note, 7, &v).ok());
  EXPECT_TRUE(v.blank);
  EXPECT_FALSE(v.cut);
}

std::string TableName(const ::testing::TestParamInfo<MemoTable>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Peers, ApiMemoTest,
                         ::testing::Values(MemoTable{"MEMO3", "DBT", {"alpha", "beta"}, 1},
                                           MemoTable{"CLIP",
                                                     "DBT",
                                                     {"caf\x82",
                                                      "\x81"
                                                      "ber"},
                                                     3},
                                           MemoTable{"FOXP",
                                                     "FPT",
                                                     {"cr\xE8me",
                                                      "br\xFBl\xE9"
                                                      "e"},
                                                     1}),
                         TableName);

// A memo file cut short loses the values past its end: those reads fail, the others still read.
TEST_F(ApiMemoTest, CutMemoFileFailsOnlyTheLostValues) {
  CopyTable(MemoTable{"MEMO3", "DBT", {}, 1});
  Bytes memo = ReadFile(dir_.File("MEMO3.DBT"));
  memo.resize(3 * 512 + 4);  // block 3 keeps 4 bytes and no terminator, block 4 is gone
  WriteFile(dir_.File("MEMO3.DBT"), memo);
  ASSERT_TRUE(db_->OpenTable("MEMO3.DBF", {}, &cursor_).ok());
  const std::string corrupt = Failed(ErrMemoCorrupt);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"first alpha", corrupt, corrupt}));
}

}  // namespace
}  // namespace memotest
