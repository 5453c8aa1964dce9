// Records written through the public API: values set on a Record, checked against their
// fields, appended or written over one record, deleted and recalled, with memo values, and
// refused with the field named and nothing written.
#include <fstream>
#include <iterator>

#include "api_fixture.h"
#include "dbf_writer.h"
#include "orval/record.h"

namespace {

using orval::Code;
using orval::Cursor;
using orval::Record;
using orval::Value;

// Fills Record objects, writes them with Append or Update, and reads the result back as values, as
// raw field bytes or as the whole file, which FileBytes loads. A Record comes from NewRecord or
// EditRecord. Its setters check a value against the field and change memory only, so a refusal
// there leaves the table alone; locks, read-only tables and memo storage are dealt with when the
// cursor writes. Tests that expect a refusal check the code and, where a field is at fault, its
// name.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh T.DBF of two records, so the first appended record is number 3.
class RecordWriteTest : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 3}, {"BORN", 'D', 8}, {"OK", 'L', 1}};
    // A record is its flag and then the fields at full width: 1 + 10 + 8 + 3 + 8 + 1 = 31
    // characters. BORN is blank in both.
    spec.records = {" ONE          1.00  1         T", " TWO          2.00  2         F"};
    WriteDbf(dir_.File("T.DBF"), spec);
  }
  // The fixture keeps the cursor; the returned pointer is good until cursor_ is reset or opened
  // anew.
  Cursor* Open(bool readOnly = false) {
    orval::OpenOptions o;
    o.readOnly = readOnly;
    EXPECT_TRUE(db_->OpenTable("T.DBF", o, &cursor_).ok());
    return cursor_.get();
  }
  static std::string Text(Cursor* c, const char* field) {
    std::string s;
    EXPECT_TRUE(c->GetText(field, &s).ok());
    return s;
  }
  static Value Get(Cursor* c, const char* field) {
    Value v;
    EXPECT_TRUE(c->GetValue(field, &v).ok());
    return v;
  }
};

TEST_F(RecordWriteTest, AnAppendedRecordHoldsTheValuesSetOnIt) {
  Cursor* c = Open();
  Record r = c->NewRecord();
  // Field names match without regard to case. The text is UTF-8 and must exist in the table's
  // character set: this one reads back unchanged, while the euro sign in the next test is refused.
  ASSERT_TRUE(r.SetText("name", "Zoë").ok());
  ASSERT_TRUE(r.SetNumber("AMOUNT", 1234.5).ok());
  // Three characters with the sign, which fills QTY exactly.
  ASSERT_TRUE(r.SetNumber("QTY", -12).ok());
  ASSERT_TRUE(r.SetDate("BORN", {1999, 12, 31}).ok());
  ASSERT_TRUE(r.SetLogical("OK", true).ok());
  uint32_t n = 0;
  ASSERT_TRUE(c->Append(r, &n).ok());
  EXPECT_EQ(n, 3u);
  // Append also moves the cursor to the new record, so the reads below need no GoTo.
  EXPECT_EQ(c->recordNumber(), 3u);
  ASSERT_TRUE(c->onRecord());
  EXPECT_EQ(Text(c, "NAME"), "Zoë");
  EXPECT_EQ(Get(c, "AMOUNT").number, 1234.5);
  EXPECT_EQ(Get(c, "QTY").integer, -12);
  EXPECT_EQ(Get(c, "BORN").date.year, 1999);
  EXPECT_TRUE(Get(c, "OK").boolean);
  // FieldBytes counts fields from 1, so 2 is AMOUNT: 1234.5 gets its two decimals and is padded on
  // the left to 8 characters.
  EXPECT_EQ(std::string(c->FieldBytes(2)), " 1234.50");
  // An untouched record appends as blanks.
  ASSERT_TRUE(c->Append(c->NewRecord(), &n).ok());
  EXPECT_EQ(n, 4u);
  EXPECT_TRUE(Get(c, "AMOUNT").blank);
  uint32_t count = 0;
  ASSERT_TRUE(c->RecordCount(&count).ok());
  EXPECT_EQ(count, 4u);
}

TEST_F(RecordWriteTest, AValueThatDoesNotFitNamesItsFieldAndChangesNothing) {
  Cursor* c = Open();
  Record r = c->NewRecord();
  ASSERT_TRUE(r.SetText("NAME", "KEPT").ok());
  // Taken after one accepted value, so the comparison below shows that the refusals neither
  // changed nor cleared it.
  const std::vector<uint8_t> image = r.image();
  struct Case {
    const char* what;
    orval::Status status;
    Code code;
    const char* field;
  };
  // The setters run in this order, on the same Record, while the array is being built; the loop
  // below only looks at their results. The sizes are just past the limits: 11 characters for 10,
  // "123456.78" is 9 for 8, "1000" is 4 for 3, and 2023 has no 29 February.
  const Case cases[] = {
      {"too long", r.SetText("NAME", "ELEVEN CHAR"), Code::ValueDoesNotFit, "NAME"},
      {"no such character", r.SetText("NAME", "\xe2\x82\xac"), Code::ValueDoesNotFit, "NAME"},
      {"too many digits", r.SetNumber("AMOUNT", 123456.78), Code::ValueDoesNotFit, "AMOUNT"},
      {"too wide a number", r.SetNumber("QTY", 1000), Code::ValueDoesNotFit, "QTY"},
      {"no such day", r.SetDate("BORN", {2023, 2, 29}), Code::ValueDoesNotFit, "BORN"},
      {"text into a number", r.SetText("AMOUNT", "1"), Code::InvalidType, "AMOUNT"},
      {"number into a date", r.SetNumber("BORN", 1), Code::InvalidType, "BORN"},
      {"memo into a text", r.SetMemo("NAME", "x"), Code::NotBlobField, "NAME"},
      {"unknown field", r.SetText("NOPE", "x"), Code::InvalidParameter, "NOPE"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.status.code(), k.code) << k.what;
    // Even a name the table does not have is handed back as the field.
    EXPECT_EQ(k.status.field(), k.field) << k.what;
    EXPECT_NE(k.status.message().find(k.field), std::string::npos) << k.what << ": " << k.status.message();
  }
  EXPECT_EQ(r.image(), image);
  // "99999.99" takes the 8 characters of AMOUNT.
  ASSERT_TRUE(r.SetNumber("AMOUNT", 99999.99).ok()) << "the widest number that fits";
  ASSERT_TRUE(r.SetNumber("AMOUNT", 0.125).ok()) << "rounded to the field's decimals";
  ASSERT_TRUE(c->Append(r).ok());
  // 0.125 lies exactly halfway between two hundredths and goes up to 0.13. It also replaced the
  // 99999.99 set before it.
  EXPECT_EQ(std::string(c->FieldBytes(2)), "    0.13");
}

TEST_F(RecordWriteTest, AnUpdateWritesOnlyTheValuesSetOverTheRecordAsStoredNow) {
  Cursor* c = Open();
  ASSERT_TRUE(c->GoTo(2).ok());
  Record r;
  // A Record made on its own belongs to no table and takes no values until EditRecord or NewRecord
  // has filled it.
  EXPECT_EQ(r.SetText("NAME", "X").code(), Code::InvalidState);
  ASSERT_TRUE(c->EditRecord(&r).ok());
  EXPECT_EQ(r.recordNumber(), 2u);
  // From here r holds the old name beside the new amount. If Update wrote the whole image, it
  // would put "TWO" back over the other cursor's change.
  ASSERT_TRUE(r.SetNumber("AMOUNT", 20.25).ok());
  // Meanwhile another cursor changes the name.
  std::unique_ptr<Cursor> other;
  ASSERT_TRUE(db_->OpenTable("T.DBF", {}, &other).ok());
  ASSERT_TRUE(other->GoTo(2).ok());
  Record o;
  ASSERT_TRUE(other->EditRecord(&o).ok());
  ASSERT_TRUE(o.SetText("NAME", "RENAMED").ok());
  ASSERT_TRUE(other->Update(o).ok());
  ASSERT_TRUE(c->First().ok()) << "the update finds its record wherever the cursor is";
  ASSERT_TRUE(c->Update(r).ok());
  // The cursor was on record 1; Update leaves it on the record it wrote.
  EXPECT_EQ(c->recordNumber(), 2u);
  EXPECT_EQ(Text(c, "NAME"), "RENAMED");
  EXPECT_EQ(Get(c, "AMOUNT").number, 20.25);
  // Starts as true, so that the false below has to come from the call.
  bool locked = true;
  ASSERT_TRUE(c->IsRecordLocked(&locked).ok());
  EXPECT_FALSE(locked) << "the lock the update took is given back";
  // A lock the client took stays.
  ASSERT_TRUE(c->LockRecord().ok());
  ASSERT_TRUE(c->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetBlank("AMOUNT").ok());
  ASSERT_TRUE(c->Update(r).ok());
  ASSERT_TRUE(c->IsRecordLocked(&locked).ok());
  EXPECT_TRUE(locked);
  EXPECT_TRUE(Get(c, "AMOUNT").blank);
}

TEST_F(RecordWriteTest, ARecordAnotherClientLocksIsRefusedAfterTheWait) {
  Cursor* c = Open();
  std::unique_ptr<orval::Database> otherDb;
  // A second Database over the same directory stands for the other client, and its lock is foreign
  // to db_.
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &otherDb, {true}).ok());
  std::unique_ptr<Cursor> other;
  ASSERT_TRUE(otherDb->OpenTable("T.DBF", {}, &other).ok());
  ASSERT_TRUE(other->GoTo(1).ok());
  ASSERT_TRUE(other->LockRecord().ok());
  const std::vector<uint8_t> before = FileBytes(dir_.File("T.DBF"));
  ASSERT_TRUE(c->GoTo(1).ok());
  Record r;
  ASSERT_TRUE(c->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetText("NAME", "REFUSED").ok());
  orval::LockOptions now;
  // No waiting: the two refusals below come at once.
  now.waitMs = 0;
  EXPECT_EQ(c->Update(r, now).code(), Code::LockedByOther);
  EXPECT_EQ(c->Delete(now).code(), Code::LockedByOther);
  // The whole file is compared, so a changed flag, field or header byte would show.
  EXPECT_EQ(FileBytes(dir_.File("T.DBF")), before);
  ASSERT_TRUE(other->UnlockRecord().ok());
  // The refused Record keeps its values and can be written once the lock is gone.
  ASSERT_TRUE(c->Update(r, now).ok());
}

TEST_F(RecordWriteTest, DeleteAndRecall) {
  Cursor* c = Open();
  ASSERT_TRUE(c->GoTo(1).ok());
  ASSERT_TRUE(c->Delete().ok());
  EXPECT_TRUE(c->deleted());
  EXPECT_TRUE(c->onRecord()) << "the deleted record's values stay readable";
  EXPECT_EQ(Text(c, "NAME"), "ONE");
  EXPECT_EQ(c->Delete().code(), Code::RecordDeleted);
  // Recall works only while the cursor shows deleted records, although it still stands on this
  // one.
  EXPECT_EQ(c->Recall().code(), Code::InvalidState) << "deleted records are hidden";
  ASSERT_TRUE(c->Next().ok());
  EXPECT_EQ(c->recordNumber(), 2u) << "movement passes the deleted record";
  ASSERT_TRUE(c->SetIncludeDeleted(true).ok());
  ASSERT_TRUE(c->GoTo(1).ok());
  EXPECT_TRUE(c->deleted());
  ASSERT_TRUE(c->Recall().ok());
  EXPECT_FALSE(c->deleted());
  EXPECT_EQ(c->Recall().code(), Code::InvalidState) << "a record that is not deleted";
  // The flag of record 1 follows the 32-byte header, five field descriptors of 32 bytes and the
  // one byte that ends them: offset 193. A space there means not deleted.
  EXPECT_EQ(FileBytes(dir_.File("T.DBF"))[dir_.File("T.DBF").empty() ? 0 : 32 + 5 * 32 + 1], ' ');
}

TEST_F(RecordWriteTest, MemoValuesAreWrittenWithTheRecord) {
  DbfSpec spec;
  spec.version = 0x83;
  spec.fields = {{"NAME", 'C', 10}, {"NOTE", 'M', 10}};
  WriteDbf(dir_.File("M.DBF"), spec);
  std::vector<uint8_t> dbt(512, 0);
  // The memo file starts as one 512-byte block whose first bytes give the next free block, here 1.
  // The first memo therefore goes to block 1, the number expected in the field below.
  dbt[0] = 1;
  // The stream is a temporary, closed at the end of this statement, so the block is on disk before
  // the table is opened.
  std::ofstream(dir_.File("M.DBT"), std::ios::binary).write(reinterpret_cast<const char*>(dbt.data()), 512);
  ASSERT_TRUE(db_->OpenTable("M.DBF", {}, &cursor_).ok());
  Cursor* c = cursor_.get();
  Record r = c->NewRecord();
  ASSERT_TRUE(r.SetText("NAME", "FIRST").ok());
  ASSERT_TRUE(r.SetMemoText("NOTE", "déjà vu").ok());
  ASSERT_TRUE(c->Append(r).ok());
  EXPECT_EQ(Text(c, "NOTE"), "déjà vu");
  // The record holds the memo's block number, right-aligned in 10 characters, and not its text.
  EXPECT_EQ(std::string(c->FieldBytes(2)), "         1");
  // An empty memo of a new record is its blank field.
  Record blank = c->NewRecord();
  ASSERT_TRUE(blank.SetMemo("NOTE", "").ok());
  ASSERT_TRUE(c->Append(blank).ok());
  EXPECT_EQ(std::string(c->FieldBytes(2)), std::string(10, ' '));
  // Changing the record's memo gives it a new value; blanking it empties the field.
  ASSERT_TRUE(c->GoTo(1).ok());
  ASSERT_TRUE(c->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetMemoText("NOTE", "second thoughts").ok());
  ASSERT_TRUE(c->Update(r).ok());
  EXPECT_EQ(Text(c, "NOTE"), "second thoughts");
  EXPECT_EQ(Text(c, "NAME"), "FIRST");
  ASSERT_TRUE(c->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetBlank("NOTE").ok());
  ASSERT_TRUE(c->Update(r).ok());
  EXPECT_EQ(Text(c, "NOTE"), "");
  EXPECT_EQ(std::string(c->FieldBytes(2)), std::string(10, ' '));
  // A level-3 memo file cannot keep the byte 0x1A: the memo's field is named.
  ASSERT_TRUE(c->EditRecord(&r).ok());
  // The setter accepts the byte, because the memo is stored only by Update; that is where the
  // refusal comes from.
  ASSERT_TRUE(r.SetMemo("NOTE", std::string("a\x1A")).ok());
  orval::Status s = c->Update(r);
  EXPECT_EQ(s.code(), Code::IncompatibleForm);
  EXPECT_EQ(s.field(), "NOTE");
}

TEST_F(RecordWriteTest, AReadOnlyCursorWritesNothing) {
  Cursor* c = Open(true);
  ASSERT_TRUE(c->GoTo(1).ok());
  Record r;
  // Editing and setting work on the copy in memory, so a read-only cursor allows both; the refusal
  // comes with the write.
  ASSERT_TRUE(c->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetText("NAME", "NO").ok());
  EXPECT_EQ(c->Update(r).code(), Code::ReadOnlyTable);
  EXPECT_EQ(c->Append(c->NewRecord()).code(), Code::ReadOnlyTable);
  EXPECT_EQ(c->Delete().code(), Code::ReadOnlyTable);
}

}  // namespace
