// Database and Cursor: opening tables of a directory, what a cursor tells about its table,
// movement with soft delete, bookmarks, values in the engine's types, and failures that name
// the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "api_fixture.h"
#include "code_printer.h"
#include "dbf_writer.h"

namespace {

// NAME C(8), QTY N(3), PRICE N(7,2), OK L, DAY D; five records, the second and fifth deleted.
DbfSpec Sample() {
  // A record is its deletion mark, a blank or a star, followed by the fields at their full widths:
  // 1 + 8 + 3 + 7 + 1 + 8 = 28 bytes. Numbers are padded on the left and texts on the right, so a
  // change to a width means changing the records as well.
  DbfSpec s;
  s.fields = {{"NAME", 'C', 8, 0, true}, {"QTY", 'N', 3}, {"PRICE", 'N', 7, 2}, {"OK", 'L', 1}, {"DAY", 'D', 8}};
  s.records = {
      " apple    12  10.50T20240229", "*pear      3   0.99F19991231", " plum     -7 -12.25 20000101",
      "                            ", "*fig      99 100.00Y20380119",
  };
  return s;
}

class CursorTest : public ApiFixture<::testing::Test> {
 protected:
  orval::Status Open(const std::string& name, const DbfSpec& spec) {
    // A file of its own for each test comes from dir_, so the tables can be damaged or rewritten
    // at will.
    WriteDbf(dir_.File(name), spec);
    return db_->OpenTable(name, {}, &cursor_);
  }
  // Record numbers met walking forward from the start.
  std::vector<uint32_t> Forward() {
    std::vector<uint32_t> seen;
    // The loop ends at whatever status is not ok, so a read failure shows up as a list that is too
    // short.
    for (orval::Status s = cursor_->First(); s.ok(); s = cursor_->Next()) seen.push_back(cursor_->recordNumber());
    return seen;
  }
};

TEST_F(CursorTest, TellsTheHeaderPropertiesAndFields) {
  DbfSpec spec = Sample();
  spec.languageId = 0x37;  // the code page 850 driver
  ASSERT_TRUE(Open("items.dbf", spec).ok());
  const orval::TableProperties& p = cursor_->properties();
  EXPECT_EQ(p.path, dir_.File("items.dbf"));
  EXPECT_EQ(p.level, 4);
  EXPECT_EQ(p.tableType, "VELLO4");
  EXPECT_EQ(p.languageDriver, "VL850ML0");
  EXPECT_EQ(p.codePage, 850);
  EXPECT_EQ(p.recordSize, 28);
  EXPECT_TRUE(p.readOnly == false && p.exclusive == false);

  orval::TableHeader h;
  ASSERT_TRUE(cursor_->ReadHeader(&h).ok());
  EXPECT_EQ(h.version, 0x03);
  EXPECT_EQ(h.year, 2026);
  EXPECT_EQ(h.month, 12);
  EXPECT_EQ(h.day, 22);
  EXPECT_EQ(h.recordCount, 5u);
  // 32 bytes of fixed header, a descriptor of 32 bytes for each of the five fields and one closing
  // byte, 193 in all.
  EXPECT_EQ(h.headerLength, 32 + 5 * 32 + 1);
  EXPECT_EQ(h.recordLength, 28);
  EXPECT_FALSE(h.productionIndex);
  EXPECT_EQ(h.languageId, 0x37);

  const std::vector<orval::Field>& f = cursor_->fields();
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].name, "NAME");
  EXPECT_EQ(f[0].letter, 'C');
  EXPECT_TRUE(f[0].tagged);
  EXPECT_FALSE(f[1].tagged);
  EXPECT_EQ(f[2].letter, 'N');
  EXPECT_EQ(f[2].width, 7);
  EXPECT_EQ(f[2].decimals, 2);
  // Offsets count from the deletion mark: 1 + 8 for NAME + 3 for QTY = 12.
  EXPECT_EQ(f[2].offset, 12);
  EXPECT_EQ(f[3].letter, 'L');
  EXPECT_EQ(f[4].letter, 'D');
  // The name is matched without regard to case but in full, so a mere beginning finds nothing.
  EXPECT_EQ(cursor_->FindField("price"), &f[2]);
  EXPECT_EQ(cursor_->FindField("PRIC"), nullptr);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(cursor_->GetHeaderBytes(32, &bytes).ok());
  // Byte 29 of the header is the language id set above.
  EXPECT_EQ(bytes[29], 0x37);
  // Only the fixed 32 bytes can be asked for, not the field descriptors that follow.
  EXPECT_EQ(cursor_->GetHeaderBytes(33, &bytes).code(), orval::Code::NotSupported);
  std::vector<uint8_t> path;
  ASSERT_TRUE(cursor_->GetProperty(0x00050004, &path).ok());
  // The property is a text with a closing zero, which lets it be compared as a C string.
  EXPECT_STREQ(reinterpret_cast<const char*>(path.data()), p.path.c_str());
}

// The code page of a table's text and its level: an id byte that a language driver has opens
// that driver (level 4); another program's code-page mark (1..4, 100..254) names its own code
// page under the default driver (level 25); any other id in 5..99 or 255 is refused.
TEST_F(CursorTest, CodePageAndLevelFromTheLanguageByte) {
  // Id 0, no mark at all, gives the default driver at level 3, while 0x1B names the same driver
  // and gives level 4. 0x57 and 0x58 share code page 1252 but open different drivers. In the level
  // 25 rows the driver stays VL437US0, so its name does not tell the code page of the text.
  struct Case {
    uint8_t id;
    uint16_t codePage;
    uint16_t level;
    const char* driver;
  };
  const Case cases[] = {
      {0, 437, 3, "VL437US0"},     {0x1B, 437, 4, "VL437US0"},   {0x37, 850, 4, "VL850ML0"},
      {0x58, 1252, 4, "VL1252WE"}, {0x57, 1252, 4, "VL1252AN"},  {0x26, 866, 4, "VL866RU0"},
      {0x0D, 437, 4, "VL437FR0"},  {0x1F, 852, 4, "VL852CZ0"},   {0x01, 437, 25, "VL437US0"},
      {0x02, 850, 25, "VL437US0"}, {0x03, 1252, 25, "VL437US0"}, {0x04, 10000, 25, "VL437US0"},
      {0x64, 852, 25, "VL437US0"}, {0xC8, 1250, 25, "VL437US0"}, {0xC9, 1251, 25, "VL437US0"},
  };
  for (const Case& k : cases) {
    DbfSpec spec = Sample();
    spec.languageId = k.id;
    // A table file per case: a closed table's file object is kept for a quick reopen.
    ASSERT_TRUE(Open("cp" + std::to_string(k.id) + ".dbf", spec).ok()) << int(k.id);
    EXPECT_EQ(cursor_->properties().codePage, k.codePage) << int(k.id);
    EXPECT_EQ(cursor_->properties().level, k.level) << int(k.id);
    EXPECT_EQ(cursor_->properties().languageDriver, k.driver) << int(k.id);
    // Closes this table before the next case opens its own.
    cursor_.reset();
  }
  // Multi-byte code pages (0x4D..0x50), an id no program writes (0x0C, 50) and 255.
  for (uint8_t id : {0x4D, 0x4E, 0x4F, 0x50, 0x0C, 50, 0x05, 0x63, 0xFF}) {
    DbfSpec spec = Sample();
    spec.languageId = id;
    EXPECT_EQ(Open("refused" + std::to_string(id) + ".dbf", spec).code(), orval::Code::BadLanguageDriver) << int(id);
  }
}

TEST_F(CursorTest, WalksBothWaysPastDeletedRecordsUnlessShown) {
  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  EXPECT_FALSE(cursor_->includeDeleted());
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{1, 3, 4}));
  // Asking again at the end gives the same answer; the walk does not start over.
  EXPECT_EQ(cursor_->Next().code(), orval::Code::EndOfTable);
  EXPECT_FALSE(cursor_->onRecord());

  // Record 5 is deleted, so the last visible record is 4.
  ASSERT_TRUE(cursor_->Last().ok());
  EXPECT_EQ(cursor_->recordNumber(), 4u);
  ASSERT_TRUE(cursor_->Prior().ok());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  ASSERT_TRUE(cursor_->Prior().ok());
  EXPECT_EQ(cursor_->recordNumber(), 1u);
  EXPECT_EQ(cursor_->Prior().code(), orval::Code::BeginOfTable);

  // RecordCount takes in deleted records whatever the setting, while VisibleCount follows it: 5
  // against 3 here, and 5 for both once deleted records are shown.
  uint32_t all = 0, visible = 0;
  ASSERT_TRUE(cursor_->RecordCount(&all).ok());
  ASSERT_TRUE(cursor_->VisibleCount(&visible).ok());
  EXPECT_EQ(all, 5u);
  EXPECT_EQ(visible, 3u);

  ASSERT_TRUE(cursor_->SetIncludeDeleted(true).ok());
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // The same call that stopped at 4 before now stands on the deleted record 5.
  EXPECT_TRUE(cursor_->Last().ok());
  EXPECT_TRUE(cursor_->deleted());
  ASSERT_TRUE(cursor_->VisibleCount(&visible).ok());
  EXPECT_EQ(visible, 5u);
}

TEST_F(CursorTest, GoesToRecordNumbersAndBookmarks) {
  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  ASSERT_TRUE(cursor_->GoTo(3).ok());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  orval::Bookmark at3, at4;
  ASSERT_TRUE(cursor_->GetBookmark(&at3).ok());
  ASSERT_TRUE(cursor_->Next().ok());
  ASSERT_TRUE(cursor_->GetBookmark(&at4).ok());
  int order = 0;
  // The result is the order of the places, -1 when the first mark comes before the second.
  ASSERT_TRUE(cursor_->CompareBookmarks(at3, at4, &order).ok());
  EXPECT_EQ(order, -1);
  ASSERT_TRUE(cursor_->CompareBookmarks(at4, at3, &order).ok());
  EXPECT_EQ(order, 1);
  ASSERT_TRUE(cursor_->GoToBookmark(at3).ok());
  EXPECT_EQ(cursor_->recordNumber(), 3u);
  // Two bytes cannot be a bookmark of this cursor, and are refused instead of being followed.
  EXPECT_EQ(cursor_->GoToBookmark(orval::Bookmark{{1, 2}}).code(), orval::Code::InvalidParameter);

  EXPECT_EQ(cursor_->GoTo(2).code(), orval::Code::RecordDeleted);  // deleted, and deleted records are hidden
  // One past the five records, which is a different failure from a hidden record.
  EXPECT_EQ(cursor_->GoTo(6).code(), orval::Code::EndOfTable);
  ASSERT_TRUE(cursor_->SetIncludeDeleted(true).ok());
  ASSERT_TRUE(cursor_->GoTo(2).ok());
  EXPECT_TRUE(cursor_->deleted());
}

TEST_F(CursorTest, ValuesInTheEnginesTypes) {
  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  ASSERT_TRUE(cursor_->First().ok());
  orval::Value v;
  ASSERT_TRUE(cursor_->GetValue("name", &v).ok());
  EXPECT_EQ(v.type, orval::Value::Type::Text);
  // The blanks that fill the field to eight bytes are not part of the value.
  EXPECT_EQ(v.text, "apple");
  ASSERT_TRUE(cursor_->GetValue(2, &v).ok());
  // QTY has no decimals and becomes an integer; PRICE, declared with two, becomes a float. The
  // declaration decides, not the digits stored.
  EXPECT_EQ(v.type, orval::Value::Type::Integer);
  EXPECT_EQ(v.integer, 12);
  ASSERT_TRUE(cursor_->GetValue("PRICE", &v).ok());
  EXPECT_EQ(v.type, orval::Value::Type::Float);
  EXPECT_DOUBLE_EQ(v.number, 10.5);
  ASSERT_TRUE(cursor_->GetValue("OK", &v).ok());
  EXPECT_EQ(v.type, orval::Value::Type::Boolean);
  EXPECT_TRUE(v.boolean);
  ASSERT_TRUE(cursor_->GetValue("DAY", &v).ok());
  EXPECT_EQ(v.type, orval::Value::Type::Date);
  EXPECT_EQ(v.date.year, 2024);
  EXPECT_EQ(v.date.month, 2);
  EXPECT_EQ(v.date.day, 29);
  // FieldBytes hands out the field as stored, with its padding.
  EXPECT_EQ(cursor_->FieldBytes(3), "  10.50");

  ASSERT_TRUE(cursor_->Next().ok());  // record 3
  ASSERT_TRUE(cursor_->GetValue("QTY", &v).ok());
  EXPECT_EQ(v.integer, -7);
  ASSERT_TRUE(cursor_->GetValue("OK", &v).ok());
  // A blank logical field is reported as blank, which keeps it apart from false.
  EXPECT_TRUE(v.blank);

  ASSERT_TRUE(cursor_->Next().ok());  // record 4: every field blank
  for (const orval::Field& f : cursor_->fields()) {
    ASSERT_TRUE(cursor_->GetValue(f.number, &v).ok()) << f.name;
    EXPECT_TRUE(v.blank) << f.name;
  }
  EXPECT_EQ(cursor_->GetValue("NOPE", &v).code(), orval::Code::InvalidParameter);
  // Fields are numbered from 1, so 6 is the first number past the five. The explicit type picks
  // the overload that takes a number.
  EXPECT_EQ(cursor_->GetValue(uint16_t{6}, &v).code(), orval::Code::InvalidParameter);
  EXPECT_EQ(cursor_->Next().code(), orval::Code::EndOfTable);
  EXPECT_EQ(cursor_->GetValue(1, &v).code(), orval::Code::NoCurrentRecord);  // no current record
}

// A zero byte inside a text is part of it; zero bytes at its end pad it like blanks.
TEST_F(CursorTest, TextKeepsTheBytesAfterAZeroByte) {
  DbfSpec spec = Sample();
  // The lengths are given because a literal would otherwise end at its first zero byte. Nine bytes
  // are the deletion mark and the whole NAME field; in it the zero after "ab" stays, while the two
  // zeros and the blank at the end are dropped, leaving five bytes.
  spec.records = {std::string(" ab\0cd\0\0 ", 9) + "12  10.50T20240229", std::string(" \0\0\0\0\0\0\0\0", 9)};
  ASSERT_TRUE(Open("zero.dbf", spec).ok());
  ASSERT_TRUE(cursor_->First().ok());
  orval::Value v;
  ASSERT_TRUE(cursor_->GetValue("NAME", &v).ok());
  EXPECT_EQ(v.text, std::string("ab\0cd", 5));
  ASSERT_TRUE(cursor_->Next().ok());
  ASSERT_TRUE(cursor_->GetValue("NAME", &v).ok());
  EXPECT_EQ(v.text, "");
}

// A header that counts more records than the file holds: the count is of the whole records the
// file holds, the walk ends after them, and the shortfall is a failure that names both counts.
TEST_F(CursorTest, RecordsPastTheFileEndAreNotCounted) {
  std::vector<uint8_t> b = DbfBytes(Sample());
  // Cuts the end mark, the fifth record and ten bytes of the fourth. Of the 334 bytes 295 remain:
  // 193 of header, three records of 28 and 18 bytes of a broken one.
  b.resize(b.size() - 1 - 28 - 10);  // records 1 to 3 whole, the fourth in part, no fifth
  // The record count is at bytes 4 to 7, low byte first, so these four make 0x04C4B400.
  b[4] = 0x00;
  b[5] = 0xB4;
  b[6] = 0xC4;
  b[7] = 0x04;  // 80,000,000
  std::ofstream(dir_.File("short.dbf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  ASSERT_TRUE(db_->OpenTable("short.dbf", {}, &cursor_).ok());
  uint32_t count = 0;
  ASSERT_TRUE(cursor_->RecordCount(&count).ok());
  EXPECT_EQ(count, 3u);
  // With deleted records shown, record 2 is met as well and the walk lists all the whole records.
  ASSERT_TRUE(cursor_->SetIncludeDeleted(true).ok());
  EXPECT_EQ(Forward(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(cursor_->GoTo(4).code(), orval::Code::EndOfTable);
  orval::TableHeader h;
  ASSERT_TRUE(cursor_->ReadHeader(&h).ok());
  // ReadHeader reports the count as written, unlike RecordCount, which goes by the length of the
  // file.
  EXPECT_EQ(h.recordCount, 80000000u);
  // Opening and walking the table succeed; the mismatch is reported only when it is asked for.
  orval::Status s = cursor_->CheckRecordCount();
  EXPECT_EQ(s.code(), orval::Code::FileCorrupt);
  EXPECT_EQ(s.ToString(),
            dir_.File("short.dbf") + ": the header counts 80000000 records, the file holds 3 (ErrFileCorrupt 0x2302)");
  cursor_.reset();
  ASSERT_TRUE(Open("whole.dbf", Sample()).ok());
  EXPECT_TRUE(cursor_->CheckRecordCount().ok());
}

// Text fields in UTF-8 from the table's code page, or from the encoding asked for; other field
// types are refused, and a code-page mark that names no code page leaves no decoder.
TEST_F(CursorTest, TextInUtf8) {
  DbfSpec spec = Sample();
  spec.languageId = 0xC8;  // code page 1250
  // The literal is split before the d because it is a hex digit and would be taken into the escape
  // in front of it. The deletion mark, four letters and four blanks make up the first nine bytes.
  spec.records[0] = std::string(
                        " \xA3\xF3"
                        "d\x9F    ") +
                    "12  10.50T20240229";  // "Łódź"
  ASSERT_TRUE(Open("cp1250.dbf", spec).ok());
  ASSERT_TRUE(cursor_->First().ok());
  std::string text;
  ASSERT_TRUE(cursor_->GetText("NAME", &text).ok());
  EXPECT_EQ(text,
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA");
  const orval::TextDecoder* decoder = nullptr;
  ASSERT_TRUE(cursor_->GetDecoder(&decoder).ok());
  EXPECT_EQ(decoder->name(), "CP1250");
  EXPECT_EQ(cursor_->GetText("QTY", &text).code(), orval::Code::InvalidType);
  EXPECT_EQ(cursor_->GetText("NOPE", &text).code(), orval::Code::InvalidParameter);

  // An encoding that was asked for takes the place of the one the table names, and applies to the
  // next read of the same record.
  ASSERT_TRUE(cursor_->SetEncoding("850").ok());
  ASSERT_TRUE(cursor_->GetText(1, &text).ok());
  EXPECT_EQ(text,
            "\xC3\xBA\xC2\xBE"
            "d\xC6\x92")
      << "the same bytes read as code page 850";
  orval::Status s = cursor_->SetEncoding("no-such-charset");
  EXPECT_EQ(s.code(), orval::Code::InvalidParameter);
  EXPECT_EQ(s.path(), dir_.File("cp1250.dbf"));
  ASSERT_TRUE(cursor_->GetText(1, &text).ok()) << "a refused encoding leaves the one before";
  cursor_.reset();

  // An id in the range of foreign marks that names no code page: the table opens, but its text
  // cannot be decoded until an encoding is given.
  spec.languageId = 0xFE;
  ASSERT_TRUE(Open("cpfe.dbf", spec).ok());
  ASSERT_TRUE(cursor_->First().ok());
  s = cursor_->GetText("NAME", &text);
  EXPECT_EQ(s.code(), orval::Code::NotSupported);
  EXPECT_EQ(s.path(), dir_.File("cpfe.dbf"));
  EXPECT_EQ(cursor_->GetDecoder(&decoder).code(), orval::Code::NotSupported);
  // The pointer was set by the earlier GetDecoder, so null here shows that a failed call clears
  // it.
  EXPECT_EQ(decoder, nullptr);
  ASSERT_TRUE(cursor_->SetEncoding("1250").ok());
  ASSERT_TRUE(cursor_->GetText("NAME", &text).ok());
  EXPECT_EQ(text,
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA");
}

TEST_F(CursorTest, MemoTextInUtf8) {
  // A full path outside the database directory is accepted. The fixture is opened read-only, since
  // it is not a copy made for this test.
  ASSERT_TRUE(db_->OpenTable(testenv::FixturesDir() + "/dbf/PEOPLE3.DBF", {.readOnly = true}, &cursor_).ok());
  ASSERT_TRUE(cursor_->GoTo(2).ok());
  std::string text;
  // GetText takes a memo field as it takes a character field, and returns the memo's text.
  ASSERT_TRUE(cursor_->GetText("NOTE", &text).ok());
  EXPECT_EQ(text, "note 1");
}

TEST_F(CursorTest, FailuresNameTheTable) {
  std::unique_ptr<orval::Database> other;
  // A directory that does not exist already fails here, before any table is named.
  EXPECT_EQ(orval::Database::Open(engine_.get(), dir_.File("none"), &other).code(), orval::Code::CannotOpen);

  orval::Status s = db_->OpenTable("missing.dbf", {}, &cursor_);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.path(), dir_.File("missing.dbf"));
  // A failed open leaves no cursor behind, so callers can test the pointer.
  EXPECT_EQ(cursor_, nullptr);

  DbfSpec bad = Sample();
  // Not a version this driver reads, so the header is refused though the rest of the file is well
  // formed.
  bad.version = 0x02;
  s = Open("bad.dbf", bad);
  EXPECT_EQ(s.code(), orval::Code::HeaderCorrupt);
  EXPECT_EQ(s.name(), "ErrHeaderCorrupt");
  EXPECT_EQ(s.path(), dir_.File("bad.dbf"));

  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  ASSERT_TRUE(cursor_->Close().ok());
  // The object outlives Close and answers each later call, a second Close included, with
  // InvalidState.
  EXPECT_EQ(cursor_->First().code(), orval::Code::InvalidState);
  EXPECT_EQ(cursor_->Close().code(), orval::Code::InvalidState);
}

TEST_F(CursorTest, CountsTheTablesOtherCursors) {
  WriteDbf(dir_.File("items.dbf"), Sample());
  // Starts at 9 so that the zero below must have been written by the call.
  uint16_t others = 9;
  ASSERT_TRUE(db_->CountOtherUsers("items.dbf", &others).ok());
  EXPECT_EQ(others, 0);
  ASSERT_TRUE(db_->OpenTable("items.dbf", {}, &cursor_).ok());
  ASSERT_TRUE(db_->CountOtherUsers("items.dbf", &others).ok());
  // A cursor of this same database counts as another user.
  EXPECT_EQ(others, 1);
  ASSERT_TRUE(cursor_->Close().ok());
  ASSERT_TRUE(db_->CountOtherUsers("items.dbf", &others).ok());
  // Closing the cursor lowers the count at once, even though the table's file object may be kept
  // for a quick reopen.
  EXPECT_EQ(others, 0);
}

// Cursors still open when the engine shuts down are closed then; afterwards they answer
// ErrInvalidState, also once the Engine itself is gone.
TEST_F(CursorTest, CursorAfterShutdownIsInvalid) {
  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  ASSERT_TRUE(cursor_->First().ok());
  ASSERT_TRUE(engine_->Shutdown().ok());
  EXPECT_EQ(cursor_->Next().code(), orval::Code::InvalidState);
  orval::Value v;
  EXPECT_EQ(cursor_->GetValue(1, &v).code(), orval::Code::InvalidState);
  // Shutdown has closed the cursor already, so Close has nothing left to do and says so each time.
  EXPECT_EQ(cursor_->Close().code(), orval::Code::InvalidState);
  EXPECT_EQ(cursor_->Close().code(), orval::Code::InvalidState);
}

TEST_F(CursorTest, TheEngineMayGoBeforeItsCursors) {
  ASSERT_TRUE(Open("items.dbf", Sample()).ok());
  // Two cursors on one table, so that the engine has more than one to close when it goes.
  std::unique_ptr<orval::Cursor> second;
  ASSERT_TRUE(db_->OpenTable("items.dbf", {}, &second).ok());
  ASSERT_TRUE(second->Last().ok());
  // Destroying the Engine without a Shutdown call must leave its cursors invalid too, and not
  // pointing at a destroyed engine.
  engine_.reset();
  EXPECT_EQ(second->First().code(), orval::Code::InvalidState);
  // Destroying the cursors after their engine has to work without reaching back into it.
  second.reset();
  cursor_.reset();
}

}  // namespace
