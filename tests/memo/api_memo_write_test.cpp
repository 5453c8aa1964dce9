// Memo, OLE and binary values written through the public API, as bytes and as text, and read
// back as bytes and as text, in the three memo forms.
#include <gtest/gtest.h>

#include <filesystem>

#include "abi/byte_order.h"
#include "abi/field_types.h"
#include "api_fixture.h"
#include "memo_test_files.h"
#include "storage/dbf/dbf_header_image.h"

namespace memotest::api_memo_write_test {
namespace {

// Drives one cursor through write, read-back, reopen and read-back, so a value has to hold both in
// the cursor that wrote it and in a freshly opened table. Each PeerTable row feeds one run of the
// parameterized test, while the plain tests set up their own table on the same fixture. The
// helpers share cursor_: OpenTable has to run first, then GoTo has to select a record before a
// field is used. Refused writes are checked by reading the earlier value again.
struct PeerTable {
  const char* name;  // MEMO3 (level-3 DBT, ASCII), CLIP (level-3 DBT, code page 437), FOXP (FPT, 1252)
  const char* memoExtension;
  const char* text;     // UTF-8 the code page holds
  const char* foreign;  // UTF-8 with a character it does not hold
};

// GoogleTest finds this by argument-dependent lookup, so a failing parameter prints as its name
// and not as the raw bytes of its pointers.
void PrintTo(const PeerTable& t, std::ostream* os) { *os << t.name; }

class ApiMemoWriteTest : public ApiFixture<::testing::TestWithParam<PeerTable>> {
 protected:
  // Works on copies, so writes leave the shared fixture files as they are. copy_file throws when
  // the target exists, so a test can copy a given table only once.
  void CopyTable(const PeerTable& t) {
    for (const char* ext : {"DBF", t.memoExtension}) {
      const std::string file = std::string(t.name) + "." + ext;
      std::filesystem::copy_file(testenv::FixturesDir() + "/peer/" + file, dir_.File(file));
    }
  }
  // Drops the previous cursor before opening, so a second call on the same table checks what was
  // stored and not what the old cursor remembered.
  void OpenTable(const std::string& name, bool readOnly = false) {
    cursor_.reset();
    orval::OpenOptions options;
    options.readOnly = readOnly;
    ASSERT_TRUE(db_->OpenTable(name, options, &cursor_).ok());
  }
  std::string ValueOf(const char* field) {
    orval::Value v;
    EXPECT_TRUE(cursor_->GetValue(field, &v).ok());
    return v.text;
  }
  std::string Text(const char* field) {
    std::string text;
    orval::Status s = cursor_->GetText(field, &text);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return text;
  }
};

TEST_P(ApiMemoWriteTest, BytesAndTextReadBackAsWritten) {
  const PeerTable& t = GetParam();
  CopyTable(t);
  const std::string table = std::string(t.name) + ".DBF";
  OpenTable(table);
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  // 70000 is past 65535, so a length kept in 16 bits would come back cut.
  const std::string bytes(70000, 'b');
  ASSERT_TRUE(cursor_->SetMemo("NOTE", bytes).ok());
  EXPECT_EQ(ValueOf("NOTE"), bytes);
  ASSERT_TRUE(cursor_->GoTo(3).ok());
  const std::string before = ValueOf("NAME");
  orval::Status written = cursor_->SetMemoText("NOTE", t.text);
  ASSERT_TRUE(written.ok()) << written.ToString();
  EXPECT_EQ(Text("NOTE"), t.text);
  EXPECT_EQ(ValueOf("NAME"), before) << "the other fields stay as they were";
  // A character the code page lacks: nothing is written.
  orval::Status refused = cursor_->SetMemoText("NOTE", t.foreign);
  EXPECT_TRUE(refused.Is(orval::Code::ValueDoesNotFit)) << refused.ToString();
  EXPECT_EQ(Text("NOTE"), t.text);
  OpenTable(table);
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  EXPECT_EQ(ValueOf("NOTE"), bytes);
  ASSERT_TRUE(cursor_->GoTo(3).ok());
  EXPECT_EQ(Text("NOTE"), t.text);
  // An empty value leaves the field blank.
  ASSERT_TRUE(cursor_->SetMemo("NOTE", "").ok());
  orval::Value v;
  ASSERT_TRUE(cursor_->GetValue("NOTE", &v).ok());
  EXPECT_TRUE(v.blank);
  // Looks at the reference in the record as well as the blank flag: ten spaces name no block.
  EXPECT_EQ(cursor_->FieldBytes(cursor_->FindField("NOTE")->number), "          ");
}

std::string TableName(const ::testing::TestParamInfo<PeerTable>& info) { return info.param.name; }

// The euro sign is the refused character for code page 437 but part of the valid text for 1252, so
// the answer has to depend on the table's own code page.
INSTANTIATE_TEST_SUITE_P(
    Peers, ApiMemoWriteTest,
    ::testing::Values(PeerTable{"MEMO3", "DBT", "line one\r\nline two", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
                      PeerTable{"CLIP", "DBT", "na\xC3\xAFve caf\xC3\xA9", "\xE2\x82\xAC 5"},
                      PeerTable{"FOXP", "FPT", "cr\xC3\xA8me \xE2\x82\xAC", "\xC5\x81\xC3\xB3\x64\xC5\xBA"}),
    TableName);

// TEST_F on a parameterized fixture has no parameter, so GetParam() must not be called here and
// the table is named inline.
TEST_F(ApiMemoWriteTest, RequestsThatCannotBeDone) {
  CopyTable(PeerTable{"MEMO3", "DBT", "", ""});
  OpenTable("MEMO3.DBF");
  // Has to come before the first GoTo, while the new cursor stands on no record.
  EXPECT_TRUE(cursor_->SetMemo("NOTE", "x").Is(orval::Code::NoCurrentRecord));
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  EXPECT_TRUE(cursor_->SetMemo("NAME", "x").Is(orval::Code::NotBlobField));
  EXPECT_TRUE(cursor_->SetMemo("NONE", "x").Is(orval::Code::InvalidParameter));
  // The literal is split because "\x1Ab" would be read as one hex escape. The length 3 covers 'a',
  // 0x1A and 'b'; a level-3 memo cannot hold the 0x1A.
  orval::Status cut = cursor_->SetMemo("NOTE", std::string("a\x1A"
                                                           "b",
                                                           3));
  EXPECT_TRUE(cut.Is(orval::Code::IncompatibleForm)) << cut.ToString();
  EXPECT_EQ(ValueOf("NOTE"), "first alpha");
  OpenTable("MEMO3.DBF", true);
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  EXPECT_TRUE(cursor_->SetMemo("NOTE", "x").Is(orval::Code::ReadOnlyTable));
  EXPECT_EQ(ValueOf("NOTE"), "first alpha");
}

// A level-5 table with its level-4 memo file: OLE and binary values keep every byte.
TEST_F(ApiMemoWriteTest, OleAndBinaryValuesOfALevel5Table) {
  const dbf::NewField fields[] = {{"NAME", PhysCharacter, 10, 0, 0},
                                  {"NOTE", PhysMemo, 10, 0, 0},
                                  {"PIC", PhysOle, 10, 0, 0},
                                  {"RAW", PhysBinary, 10, 0, 0}};
  Bytes table(dbf::NewFileSize(4));
  ASSERT_EQ(dbf::BuildNewTable(fields, 4, 5, 0, 0, 2026, 12, 24, table.data(), table.size()), 0);
  // The header keeps the record length at offset 10: 1 deletion flag byte plus four 10-byte fields
  // gives 41.
  const uint16_t recordLength = LoadLe16(table.data() + 10);
  // Takes off the image's last byte so that the blank record goes in before the closing 0x1A.
  table.pop_back();
  table.insert(table.end(), recordLength, ' ');
  table.push_back(0x1A);
  // The record count at offset 4 must match the record just added, or GoTo(1) would find nothing.
  StoreLe32(table.data() + 4, 1);
  WriteFile(dir_.File("DOCS.DBF"), table);
  ASSERT_EQ(CreateDbt4File(dir_.File("DOCS.DBT").c_str(), "DOCS", 1024, 0), 0);
  OpenTable("DOCS.DBF");
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  // With the 8-byte block header, 1016 bytes fill one 1024-byte block exactly, while 5000 bytes
  // spread over five.
  const std::string picture = AllBytes(5000, 1), raw = AllBytes(1016, 2);
  ASSERT_TRUE(cursor_->SetMemo("PIC", picture).ok());
  ASSERT_TRUE(cursor_->SetMemo("RAW", raw).ok());
  EXPECT_TRUE(cursor_->SetMemoText("PIC", "text").Is(orval::Code::InvalidType));
  OpenTable("DOCS.DBF");
  ASSERT_TRUE(cursor_->GoTo(1).ok());
  EXPECT_EQ(ValueOf("PIC"), picture);
  EXPECT_EQ(ValueOf("RAW"), raw);
}

}  // namespace
}  // namespace memotest::api_memo_write_test
