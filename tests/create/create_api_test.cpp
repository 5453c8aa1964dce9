// Tables created through the public API: the bytes of every new file, the options, field and
// index rules with their result codes, replacing, copying another table's structure, temporary
// tables and dropping.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "abi/byte_order.h"
#include "api_fixture.h"
#include "create_support.h"
#include "file_bytes.h"
#include "orval/index.h"
#include "orval/record.h"

namespace {

using createtest::F;
using createtest::FilesIn;
using createtest::Tag;
using testenv::ReadFileBytes;

class CreateTest : public ApiFixture<::testing::Test> {
 protected:
  // For tests that need only the status and not the path of the new file.
  orval::Status Create(const std::string& name, const orval::TableSpec& spec) { return db_->CreateTable(name, spec); }
  // One field of each basic type, the memo field included, so every table made from it also gets a
  // DBT file. Level 0 leaves the choice to the configured default.
  orval::TableSpec People(uint16_t level = 4) {
    orval::TableSpec spec;
    spec.fields = {F("NAME", 'C', 20), F("AMOUNT", 'N', 10, 2), F("BORN", 'D'), F("ACTIVE", 'L'), F("NOTES", 'M')};
    spec.options.level = level;
    return spec;
  }
  // Opens the table, then the named index, or the production index when none is named, and checks
  // it before handing out its tags. A failed open returns an empty list, so the caller fails on
  // the count instead of using a null pointer. The index is declared after the cursor it was
  // opened on and is therefore destroyed first.
  std::vector<orval::TagInfo> Tags(const std::string& table, const std::string& index = "") {
    std::unique_ptr<orval::Cursor> c;
    EXPECT_TRUE(db_->OpenTable(table, {}, &c).ok());
    if (!c) return {};
    std::unique_ptr<orval::Index> i;
    orval::Status s = orval::Index::Open(*c, index, &i);
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (!i) return {};
    orval::IndexCheck check;
    EXPECT_TRUE(i->Check(&check).ok());
    EXPECT_EQ(check.faults(), 0u);
    return i->tags();
  }
};

TEST_F(CreateTest, ANewTableHasTheHeaderOtherProgramsExpect) {
  std::string path;
  ASSERT_TRUE(db_->CreateTable("people", People(), &path).ok());
  EXPECT_EQ(path, dir_.File("people.DBF"));
  const std::vector<uint8_t> b = ReadFileBytes(path);
  // A 32-byte header, five 32-byte field descriptors, the terminator and the end mark: 32 + 160 +
  // 2 = 194 bytes.
  ASSERT_EQ(b.size(), 32u * 5 + 34);
  EXPECT_EQ(b[0], 0x8B);
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // tm_year counts from 1900, so 2025 is stored as 125; the remainder keeps the value within its
  // byte.
  EXPECT_EQ(b[1], today.tm_year % 256);
  // tm_mon counts from 0, the header's month from 1.
  EXPECT_EQ(b[2], today.tm_mon + 1);
  EXPECT_EQ(b[3], today.tm_mday);
  EXPECT_EQ(LoadLe32(b.data() + 4), 0u);
  // The header length is 193: it takes in the terminator but not the end mark, so the first record
  // would start where the end mark now stands.
  EXPECT_EQ(LoadLe16(b.data() + 8), 32 * 5 + 33);
  // The leading 1 is the deletion mark in front of the fields, which makes a record of 50 bytes.
  EXPECT_EQ(LoadLe16(b.data() + 10), 1 + 20 + 10 + 8 + 1 + 10);
  // No tag was asked for, so the production index flag is off and no MDX file appears below.
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(b[29], engine_->settings().langDriverId);
  const char* names[] = {"NAME", "AMOUNT", "BORN", "ACTIVE", "NOTES"};
  const char letters[] = "CNDLM";
  const uint8_t widths[] = {20, 10, 8, 1, 10};
  // Descriptor i starts at 32 + 32 * i, with the zero-terminated name first, the letter at 11, the
  // width at 16 and the decimals at 17. Only AMOUNT, at i = 1, has decimals.
  for (int i = 0; i < 5; ++i) {
    const uint8_t* d = b.data() + 32 + 32 * i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), names[i]);
    EXPECT_EQ(d[11], letters[i]);
    EXPECT_EQ(d[16], widths[i]);
    EXPECT_EQ(d[17], i == 1 ? 2 : 0);
  }
  // The terminator is at 192, right after the fifth descriptor, and the end mark at 193 is the
  // last byte.
  EXPECT_EQ(b[32 * 6], 0x0D);
  EXPECT_EQ(b[32 * 6 + 1], 0x1A);
  // The level-4 memo file: one block with the header.
  const std::vector<uint8_t> m = ReadFileBytes(dir_.File("people.DBT"));
  ASSERT_EQ(m.size(), 1024u);
  // The next free block is 1, as the header fills block 0.
  EXPECT_EQ(LoadLe32(m.data()), 1u);
  // The name inside the memo file is upper-cased, although the file itself keeps the lower case it
  // was created with.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 8)), "PEOPLE");
  EXPECT_EQ(LoadLe16(m.data() + 18), 0x0102);
  EXPECT_EQ(LoadLe16(m.data() + 20), 1024);
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"people.DBF", "people.DBT"}));
}

TEST_F(CreateTest, EachLevelWritesItsVersionAndMemoForm) {
  ASSERT_TRUE(Create("L3", People(3)).ok());
  std::vector<uint8_t> b = ReadFileBytes(dir_.File("L3.DBF"));
  EXPECT_EQ(b[0], 0x83);
  EXPECT_EQ(b[29], 0);  // a level-3 table names no language driver
  std::vector<uint8_t> m = ReadFileBytes(dir_.File("L3.DBT"));
  // A level-3 memo file starts with a 512-byte block, whatever block size level 4 uses.
  ASSERT_EQ(m.size(), 512u);
  EXPECT_EQ(LoadLe32(m.data()), 1u);
  // Without a memo field the version byte is 0x03 and not the 0x83 of the table above.
  orval::TableSpec plain;
  plain.fields = {F("A", 'C', 5)};
  ASSERT_TRUE(Create("PLAIN", plain).ok());
  EXPECT_EQ(ReadFileBytes(dir_.File("PLAIN.DBF"))[0], 0x03);
  orval::TableSpec blobs;
  blobs.fields = {F("PIC", 'G'), F("RAW", 'B'), F("LOCK", '_', 24), F("RATE", 'F', 12, 4)};
  // The name set here is what marks a lock field in the file, where its letter is not kept.
  blobs.fields[2].name = "_VELLOLOCK";
  ASSERT_TRUE(Create("L5", blobs).ok());
  b = ReadFileBytes(dir_.File("L5.DBF"));
  EXPECT_EQ(b[0], 0x8B);
  // On disk the lock field is an ordinary character field. Opening the table gives it back as '_',
  // so it has to be recognized by its name.
  EXPECT_EQ(b[32 + 32 * 2 + 11], 'C');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 32 + 64)), "_VELLOLOCK");
  std::unique_ptr<orval::Cursor> c;
  ASSERT_TRUE(db_->OpenTable("L5", {}, &c).ok());
  // The version byte 0x8B is also what a level-4 table with a memo carries, so the level is asked
  // of the opened cursor and not read from that byte.
  EXPECT_EQ(c->properties().level, 5);
  EXPECT_EQ(c->fields()[2].letter, '_');
  EXPECT_EQ(c->fields()[3].letter, 'F');
}

// A number left at 0 is not set and leaves the value to the defaults, which is why the test below
// compares a block size only when it is nonzero.
orval::CreateOptions Options(uint16_t level, uint16_t mdxBlockSize = 0, uint16_t memoBlockSize = 0,
                             const char* langDriver = "") {
  orval::CreateOptions o;
  o.level = level;
  o.mdxBlockSize = mdxBlockSize;
  o.memoBlockSize = memoBlockSize;
  o.langDriver = langDriver;
  return o;
}

// The options to try and the result code they must give; the label also becomes part of the test's
// name.
struct OptionCase {
  const char* label;
  orval::CreateOptions options;
  orval::Code code;
};

// GoogleTest finds this function by the argument's type and prints the label; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.label; }

// ApiFixture takes its GoogleTest base as a parameter, so these tests share the database setup of
// the plain ones.
class CreateOptionTest : public ApiFixture<::testing::TestWithParam<OptionCase>> {};

TEST_P(CreateOptionTest, AValueIsTakenOrRefused) {
  orval::TableSpec spec;
  spec.fields = {F("NAME", 'C', 10), F("NOTES", 'M')};
  spec.tags = {Tag("NAME", "NAME")};
  spec.options = GetParam().options;
  const orval::Status s = db_->CreateTable("T", spec);
  EXPECT_EQ(s.code(), GetParam().code) << s.ToString();
  if (!s.ok()) {
    // A refusal must leave nothing behind, neither the table nor its memo or index file.
    EXPECT_TRUE(FilesIn(dir_.path()).empty());
    return;
  }
  const std::vector<uint8_t> table = ReadFileBytes(dir_.File("T.DBF"));
  const std::vector<uint8_t> memo = ReadFileBytes(dir_.File("T.DBT"));
  const std::vector<uint8_t> mdx = ReadFileBytes(dir_.File("T.MDX"));
  const orval::CreateOptions& o = spec.options;
  // The new memo file is just its header block, so the block size is found both in the header and
  // as the file's size: 512 gives a file of 512 bytes.
  if (o.memoBlockSize) {
    EXPECT_EQ(LoadLe16(memo.data() + 20), o.memoBlockSize);
    EXPECT_EQ(memo.size(), o.memoBlockSize);
  }
  if (o.mdxBlockSize) {
    EXPECT_EQ(LoadLe16(mdx.data() + 22), o.mdxBlockSize);
  }
  // The language driver is recorded in the table and again in the index, and the two bytes must
  // agree.
  if (o.langDriver == "VL850ML0") {
    EXPECT_EQ(table[29], 0x37);
    EXPECT_EQ(mdx[31], 0x37);
  }
  // The spec has a tag in every case, so each table that was taken, level 3 included, has its
  // production index flag set.
  EXPECT_EQ(table[28], 1);
}

// Values on both sides of each rule: levels 2 and 6 lie just outside the range of 3 to 5, and
// block sizes of 1000 and 100 are refused where 2048, 32768 and 512 are taken. An unknown driver
// name has a result code of its own.
INSTANTIATE_TEST_SUITE_P(
    Options, CreateOptionTest,
    ::testing::Values(OptionCase{"level 3 with a tag", Options(3), orval::Code::Ok},
                      OptionCase{"level 6", Options(6), orval::Code::InvalidParameter},
                      OptionCase{"level 2", Options(2), orval::Code::InvalidParameter},
                      OptionCase{"MDX blocks 2048", Options(0, 2048), orval::Code::Ok},
                      OptionCase{"MDX blocks 1000", Options(0, 1000), orval::Code::InvalidParameter},
                      OptionCase{"MDX blocks 32768", Options(0, 32768), orval::Code::Ok},
                      OptionCase{"memo blocks 512", Options(0, 0, 512), orval::Code::Ok},
                      OptionCase{"memo blocks 100", Options(0, 0, 100), orval::Code::InvalidParameter},
                      OptionCase{"language driver VL850ML0", Options(0, 0, 0, "VL850ML0"), orval::Code::Ok},
                      OptionCase{"language driver NOPE", Options(0, 0, 0, "NOPE"), orval::Code::BadLanguageDriver}),
    [](const ::testing::TestParamInfo<OptionCase>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "MDX blocks
      // 2048" becomes MDXblocks2048. Labels must stay different after this, because names may not
      // repeat.
      std::string name;
      for (const char* p = info.param.label; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(CreateTest, TheConfiguredDefaultsApplyAndOptionsReplaceThem) {
  engine_.reset();
  db_.reset();
  // The settings are given to an engine when it starts, so the fixture's engine and database are
  // let go first and replaced by ones that use this file.
  const std::string config = dir_.File("orval.ini");
  std::ofstream(config) << "[DRIVERS/VELLO/TABLE CREATE]\nLEVEL = 3\nMEMO FILE BLOCK SIZE = 256\nMDX BLOCK SIZE = "
                           "1024\n";
  orval::EngineOptions options;
  options.configPath = config;
  ASSERT_TRUE(orval::Engine::Start(options, &engine_).ok());
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &db_).ok());
  // Level 0 takes the configured level 3, hence the version byte 0x83.
  ASSERT_TRUE(Create("A", People(0)).ok());
  EXPECT_EQ(ReadFileBytes(dir_.File("A.DBF"))[0], 0x83);
  // The explicit level 4 replaces the configured 3, while the two block sizes, which the spec
  // leaves open, still come from the file.
  orval::TableSpec spec = People(4);
  spec.tags = {Tag("NAME", "NAME")};
  ASSERT_TRUE(Create("B", spec).ok());
  EXPECT_EQ(LoadLe16(ReadFileBytes(dir_.File("B.DBT")).data() + 20), 256);
  EXPECT_EQ(LoadLe16(ReadFileBytes(dir_.File("B.MDX")).data() + 22), 1024);
}

// A field list to create at one level, and the result expected. The files count matters only on
// success: 1 is the table alone, 2 a table with its memo file.
struct FieldCase {
  const char* label;
  uint16_t level;
  std::vector<orval::FieldSpec> fields;
  orval::Code code;
  size_t files = 1;  // made when it is taken
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

// Gives n fields with the distinct names F0, F1 and so on, so that only the count or the record
// length can be at fault. Character fields get 254, the widest allowed; the logical ones name no
// width.
std::vector<orval::FieldSpec> Many(size_t n, char type = 'L') {
  std::vector<orval::FieldSpec> fields;
  for (size_t i = 0; i < n; ++i) fields.push_back(F("F" + std::to_string(i), type, type == 'C' ? 254 : 0));
  return fields;
}

class FieldRuleTest : public ApiFixture<::testing::TestWithParam<FieldCase>> {};

TEST_P(FieldRuleTest, TheLevelDecides) {
  orval::TableSpec spec;
  spec.fields = GetParam().fields;
  spec.options.level = GetParam().level;
  const orval::Status s = db_->CreateTable("T", spec);
  EXPECT_EQ(s.code(), GetParam().code) << s.ToString();
  // A table that was refused must leave no file at all.
  EXPECT_EQ(FilesIn(dir_.path()).size(), s.ok() ? GetParam().files : 0u);
}

using orval::Code;
// The pairs sit on each side of a limit. Field counts end at 128, 255 and 1024 for levels 3, 4 and
// 5. N(5,3) passes and N(5,4) does not, as a digit and the point need two places beside the
// decimals. For the record length, 129 fields of 254 make 32766 bytes and the deletion mark makes
// 32767, which level 5 takes, while 130 make 33021. At level 4, 16 of them are already too long
// with 4065.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldRuleTest,
    ::testing::Values(FieldCase{"no fields", 5, {}, Code::TooManyFields},
                      FieldCase{"129 fields at level 3", 3, Many(129), Code::TooManyFields},
                      FieldCase{"128 fields at level 3", 3, Many(128), Code::Ok},
                      FieldCase{"255 fields at level 4", 4, Many(255), Code::Ok},
                      FieldCase{"256 fields at level 4", 4, Many(256), Code::TooManyFields},
                      FieldCase{"1024 fields at level 5", 5, Many(1024), Code::Ok},
                      FieldCase{"N(20) at level 3", 3, {F("N", 'N', 20)}, Code::FieldTooWide},
                      FieldCase{"N(20) at level 4", 4, {F("N", 'N', 20)}, Code::Ok},
                      FieldCase{"N(21) at level 5", 5, {F("N", 'N', 21)}, Code::FieldTooWide},
                      FieldCase{"N(5,4)", 5, {F("N", 'N', 5, 4)}, Code::FieldTooWide},
                      FieldCase{"N(5,3)", 5, {F("N", 'N', 5, 3)}, Code::Ok},
                      FieldCase{"F at level 3", 3, {F("R", 'F', 10)}, Code::UnknownPhysicalType},
                      FieldCase{"G at level 4", 4, {F("G", 'G')}, Code::UnknownPhysicalType},
                      FieldCase{"B at level 5", 5, {F("B", 'B')}, Code::Ok, 2},
                      FieldCase{"lock field at level 3", 3, {F("_VELLOLOCK", 'C', 16)}, Code::UnknownPhysicalType},
                      FieldCase{"lock field of 7", 4, {F("_VELLOLOCK", 'C', 7)}, Code::FieldTooWide},
                      FieldCase{"two lock fields", 4, {F("_VELLOLOCK", 'C', 8), F("X", '_', 8)}, Code::FieldTooWide},
                      FieldCase{"C(0)", 5, {F("C", 'C', 0)}, Code::FieldTooWide},
                      FieldCase{"C(255)", 5, {F("C", 'C', 255)}, Code::FieldTooWide},
                      FieldCase{"name of 11", 5, {F("ABCDEFGHIJK", 'L')}, Code::FieldTooWide},
                      FieldCase{"name of 10", 5, {F("ABCDEFGHIJ", 'L')}, Code::Ok},
                      FieldCase{"name from a digit", 5, {F("1A", 'L')}, Code::FieldTooWide},
                      FieldCase{"name with a blank", 5, {F("A B", 'L')}, Code::FieldTooWide},
                      FieldCase{"names equal upper-cased", 5, {F("name", 'L'), F("NAME", 'L')}, Code::FieldTooWide},
                      FieldCase{"16 x C(254) at level 4", 4, Many(16, 'C'), Code::RecordTooLong},
                      FieldCase{"130 x C(254) at level 5", 5, Many(130, 'C'), Code::RecordTooLong},
                      FieldCase{"129 x C(254) at level 5", 5, Many(129, 'C'), Code::Ok}),
    [](const ::testing::TestParamInfo<FieldCase>& info) {
      // Punctuation is dropped, so "N(5,4)" becomes N54. A new label must differ from the others
      // in its letters and digits, not only in its signs.
      std::string name;
      for (const char* p = info.param.label; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST_F(CreateTest, TableNamesThatCollideWithCompanionFilesAreRefused) {
  orval::TableSpec spec;
  spec.fields = {F("A", 'C', 5)};
  // The first two names would put the table where a memo file or a production index belongs; the
  // other two have an underscore in the extension.
  for (const char* name : {"T.DBT", "T.MDX", "T.A_B", "T._"})
    EXPECT_TRUE(Create(name, spec).Is(Code::InvalidFileName)) << name;
  orval::TableSpec memo;
  memo.fields = {F("A", 'M')};
  // Under this extension it is the memo field that is refused, not the name: the next line creates
  // T.CAT from a spec without one.
  EXPECT_TRUE(Create("T.CAT", memo).Is(Code::UnknownPhysicalType));
  EXPECT_TRUE(Create("T.CAT", spec).ok());
  EXPECT_TRUE(Create("T.ABC", spec).ok());
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"T.ABC", "T.CAT"}));
}

TEST_F(CreateTest, TagsOfTheProductionIndexAndNdxFiles) {
  orval::TableSpec spec = People();
  // Four tags go into the production index, and the two entries with a file name become NDX files
  // of their own. In a Tag call the FOR condition, unique and descending follow the key
  // expression. A file name without an extension gets .NDX, so "byname" is opened below as
  // byname.NDX.
  spec.tags = {Tag("NAME", "NAME"),
               Tag("AMT", "AMOUNT", "", false, true),
               Tag("BIG", "UPPER(NAME)", "AMOUNT > 100", true),
               Tag("BORN", "BORN"),
               orval::TagSpec{"", "AMOUNT", "", true, false, "amount.ndx"},
               orval::TagSpec{"", "NAME+DTOS(BORN)", "", false, false, "byname"}};
  ASSERT_TRUE(Create("people", spec).ok());
  const std::vector<uint8_t> b = ReadFileBytes(dir_.File("people.DBF"));
  EXPECT_EQ(b[28], 1);
  // Byte 31 of a field descriptor is set when a tag has the field's own name and keys it.
  EXPECT_EQ(b[32 + 31], 1);       // NAME carries a tag of its own name
  EXPECT_EQ(b[32 + 32 + 31], 0);  // AMT keys AMOUNT under another name
  EXPECT_EQ(b[32 + 64 + 31], 1);
  std::vector<orval::TagInfo> tags = Tags("people");
  // The NDX files are not counted among the production index's tags.
  ASSERT_EQ(tags.size(), 4u);
  // Looked up by name, so the test does not depend on the order in which the index lists its tags.
  std::map<std::string, orval::TagInfo> byName;
  for (const orval::TagInfo& t : tags) byName[t.name] = t;
  EXPECT_EQ(byName["NAME"].typeLetter, 'C');
  EXPECT_EQ(byName["NAME"].keyLength, 20);
  EXPECT_EQ(byName["AMT"].typeLetter, 'N');
  // A numeric key takes 12 bytes in the MDX file, whereas the same field takes 8 in the NDX file
  // checked below.
  EXPECT_EQ(byName["AMT"].keyLength, 12);
  EXPECT_TRUE(byName["AMT"].descending);
  EXPECT_EQ(byName["BIG"].forExpression, "AMOUNT > 100");
  EXPECT_TRUE(byName["BIG"].unique);
  EXPECT_EQ(byName["BORN"].typeLetter, 'D');
  EXPECT_EQ(byName["BORN"].keyLength, 8);
  tags = Tags("people", dir_.File("amount.ndx"));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].keyLength, 8);
  EXPECT_TRUE(tags[0].unique);
  tags = Tags("people", dir_.File("byname.NDX"));
  ASSERT_EQ(tags.size(), 1u);
  // NAME gives 20 characters and DTOS(BORN) 8, so the key is 28 long.
  EXPECT_EQ(tags[0].keyLength, 28);
}

TEST_F(CreateTest, IndexRulesRefuseWhatTheFormatCannotHold) {
  // A tag that must be refused, with its code: a name of 11 characters, a memo or logical key, a
  // FOR condition that is not logical, an expression that does not compile, a key that is too
  // long, or an NDX index lacking its expression or its name.
  struct Case {
    orval::TagSpec tag;
    Code code;
  } cases[] = {
      {Tag("ABCDEFGHIJK", "NAME"), Code::BadIndexName},
      {Tag("N", "NOTES"), Code::BadIndexDesc},
      {Tag("N", "ACTIVE"), Code::BadIndexDesc},
      {Tag("N", "NAME", "AMOUNT"), Code::BadIndexDesc},
      {Tag("N", "NAME +"), Code::BadIndexDesc},
      {Tag("N", "NOSUCHFIELD + 1"), Code::BadIndexDesc},
      {Tag("N", "NAME+NAME+NAME+NAME+NAME+NAME"), Code::BadIndexDesc},  // a key of 120 bytes
      {orval::TagSpec{"", "NOTES", "", false, false, "x.ndx"}, Code::BadIndexDesc},
      {orval::TagSpec{"", "", "", false, false, "x.ndx"}, Code::BadIndexDesc},
      {orval::TagSpec{"", "NAME", "", false, false, ""}, Code::BadIndexName},  // an NDX index needs a name
  };
  for (const Case& c : cases) {
    orval::TableSpec spec = People();
    // A good tag comes first, so the refusal must also hold back the files that this tag and the
    // table would have had.
    spec.tags = {Tag("GOOD", "NAME"), c.tag};
    const orval::Status s = Create("T", spec);
    EXPECT_EQ(s.code(), c.code) << c.tag.name << " " << c.tag.expression << ": " << s.ToString();
    EXPECT_TRUE(FilesIn(dir_.path()).empty());
  }
}

TEST_F(CreateTest, AnExistingTableIsReplacedOnlyWhenAsked) {
  orval::TableSpec spec = People();
  spec.tags = {Tag("NAME", "NAME")};
  ASSERT_TRUE(Create("T", spec).ok());
  const std::vector<uint8_t> before = ReadFileBytes(dir_.File("T.DBF"));
  orval::TableSpec other;
  other.fields = {F("CODE", 'C', 4)};
  // Without the replace option an existing table is an error and its bytes stay the same.
  EXPECT_TRUE(Create("T", other).Is(Code::FileAccess));
  EXPECT_EQ(ReadFileBytes(dir_.File("T.DBF")), before);
  // Open, the table stays as it is.
  other.options.replace = true;
  {
    // An open cursor blocks the replacement even when it is asked for, and all three files stay.
    // The inner scope closes the cursor, which the successful call after it depends on.
    std::unique_ptr<orval::Cursor> c;
    ASSERT_TRUE(db_->OpenTable("T", {}, &c).ok());
    EXPECT_TRUE(Create("T", other).Is(Code::FileLocked));
    EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"T.DBF", "T.DBT", "T.MDX"}));
  }
  ASSERT_TRUE(Create("T", other).ok());
  // The replaced table's memo file and production index went with it.
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"T.DBF"}));
  std::unique_ptr<orval::Cursor> c;
  ASSERT_TRUE(db_->OpenTable("T", {}, &c).ok());
  // Stops the test on a wrong count before the first field is used.
  ASSERT_EQ(c->fields().size(), 1u);
  EXPECT_EQ(c->fields()[0].name, "CODE");
}

TEST_F(CreateTest, AMemoOrIndexFileWithoutItsTableIsNeverTaken) {
  // The table file itself is missing in both cases, so a check for an existing DBF alone would let
  // these two files be overwritten.
  std::ofstream(dir_.File("T.DBT")) << "someone's memo file";
  std::ofstream(dir_.File("U.MDX")) << "someone's index";
  orval::TableSpec spec = People();
  EXPECT_TRUE(Create("T", spec).Is(Code::FileAccess));
  // With a tag the spec needs U.MDX, which is there already. The call must fail without leaving a
  // U.DBF or U.DBT, as the file list shows.
  spec.tags = {Tag("NAME", "NAME")};
  EXPECT_TRUE(Create("U", spec).Is(Code::FileAccess));
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"T.DBT", "U.MDX"}));
  // Being still in the list is not enough: the content has to be the old one too.
  std::ifstream in(dir_.File("T.DBT"));
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "someone's memo file");
}

TEST_F(CreateTest, LikeAnotherTableWithItsTags) {
  // Level 5, a G field, a descending tag with a condition and a named language driver: each is
  // something the description could lose on the way to the copy.
  orval::TableSpec spec = People(5);
  spec.fields.push_back(F("PIC", 'G'));
  spec.tags = {Tag("NAME", "NAME"), Tag("AMT", "AMOUNT", "ACTIVE", false, true)};
  spec.options.langDriver = "VL850DE0";
  ASSERT_TRUE(Create("A", spec).ok());
  orval::TableSpec like;
  {
    std::unique_ptr<orval::Cursor> c;
    ASSERT_TRUE(db_->OpenTable("A", {}, &c).ok());
    // The description is filled while the table is open and used after the cursor is gone, so the
    // spec has to stand on its own.
    ASSERT_TRUE(orval::DescribeTable(*c, &like).ok());
  }
  EXPECT_EQ(like.options.level, 5);
  EXPECT_EQ(like.options.langDriver, "VL850DE0");
  ASSERT_TRUE(Create("B", like).ok());
  std::vector<uint8_t> a = ReadFileBytes(dir_.File("A.DBF")), b = ReadFileBytes(dir_.File("B.DBF"));
  // Byte for byte, this covers the language driver, the widths and the tag flags of the fields.
  // The header's date is compared too.
  EXPECT_EQ(a, b);
  std::vector<orval::TagInfo> ta = Tags("A"), tb = Tags("B");
  // The tags are compared in order, so the copy must also keep the sequence in which the original
  // lists them.
  ASSERT_EQ(ta.size(), tb.size());
  for (size_t i = 0; i < ta.size(); ++i) {
    EXPECT_EQ(ta[i].name, tb[i].name);
    EXPECT_EQ(ta[i].keyExpression, tb[i].keyExpression);
    EXPECT_EQ(ta[i].forExpression, tb[i].forExpression);
    EXPECT_EQ(ta[i].descending, tb[i].descending);
    EXPECT_EQ(ta[i].typeLetter, tb[i].typeLetter);
  }
}

TEST_F(CreateTest, TemporaryTablesTakeNamesNoFileHas) {
  // One number is taken by a table and the next only by a memo file. Both must be passed over, so
  // the first temporary table is TEMP002.
  std::ofstream(dir_.File("TEMP000.DBF")) << "another user's";
  std::ofstream(dir_.File("TEMP001.DBT")) << "a memo file left without its table";
  engine_.reset();
  db_.reset();
  ASSERT_TRUE(orval::Engine::Start({}, &engine_).ok());
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &db_).ok());
  orval::TableSpec spec = People();
  // An NDX index without a file name is refused for an ordinary table with BadIndexName; here the
  // temporary table supplies the name.
  spec.tags = {orval::TagSpec{"", "NAME", "", false, false, ""}};
  std::unique_ptr<orval::Cursor> first, second;
  ASSERT_TRUE(db_->CreateTemporaryTable(spec, &first).ok());
  ASSERT_TRUE(db_->CreateTemporaryTable(spec, &second).ok());
  EXPECT_NE(first->properties().path, second->properties().path);
  // The two files found there, and two tables with their memo files and NDX indexes.
  EXPECT_EQ(FilesIn(dir_.path()).size(), 8u);
  EXPECT_EQ(first->properties().path, dir_.File("TEMP002.DBF"));
  EXPECT_TRUE(first->properties().exclusive);
  // Closing a temporary table deletes its three files, and the two files that were there before
  // remain.
  ASSERT_TRUE(first->Close().ok());
  ASSERT_TRUE(second->Close().ok());
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"TEMP000.DBF", "TEMP001.DBT"}));
}

TEST_F(CreateTest, DropRemovesTheTableWithItsMemoAndProductionIndex) {
  orval::TableSpec spec = People();
  // One tag goes into the production index, which is dropped with the table, and one into an NDX
  // file, which is not.
  spec.tags = {Tag("NAME", "NAME"), orval::TagSpec{"", "NAME", "", false, false, "n.ndx"}};
  ASSERT_TRUE(Create("T", spec).ok());
  std::vector<std::string> removed;
  {
    std::unique_ptr<orval::Cursor> c;
    ASSERT_TRUE(db_->OpenTable("T", {}, &c).ok());
    // While a cursor is open the drop fails before any file is removed, and the list of removed
    // files stays empty.
    EXPECT_TRUE(db_->DropTable("T", &removed).Is(Code::FileLocked));
    EXPECT_TRUE(removed.empty());
  }
  // Closed, its objects are parked with the engine: they go, and so do the files.
  ASSERT_TRUE(db_->DropTable("t", &removed).ok());
  // The table file goes last, after its index and its memo file. The name was given in lower case
  // and still finds T.
  EXPECT_EQ(removed, (std::vector<std::string>{dir_.File("T.MDX"), dir_.File("T.DBT"), dir_.File("T.DBF")}));
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"n.ndx"}));
  EXPECT_TRUE(db_->DropTable("T", &removed).Is(Code::TableNotFound));
  std::ofstream(dir_.File("notes.txt")) << "not a table";
  // A file that exists but has no table header is refused and left in place, so a wrong name
  // cannot delete some other file.
  EXPECT_TRUE(db_->DropTable("notes.txt", &removed).Is(Code::HeaderCorrupt));
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"n.ndx", "notes.txt"}));
}

}  // namespace

namespace {

TEST_F(CreateTest, IndexesAreAddedToAnEmptyTable) {
  ASSERT_TRUE(Create("T", People()).ok());
  {
    // A production tag wants the table held exclusively.
    std::unique_ptr<orval::Cursor> c;
    ASSERT_TRUE(db_->OpenTable("T", {}, &c).ok());
    // An ordinary open shares the table, and adding a production tag changes the table's own
    // header as well as the MDX file.
    EXPECT_TRUE(c->AddIndex(Tag("NAME", "NAME")).Is(Code::TableShared));
    // The shared cursor must be closed first, or the exclusive open would meet the table still in
    // use.
    c.reset();
    // The first option opens read-only and the second exclusively.
    ASSERT_TRUE(db_->OpenTable("T", orval::OpenOptions{false, true}, &c).ok());
    ASSERT_TRUE(c->AddIndex(Tag("NAME", "NAME")).ok());
    ASSERT_TRUE(c->AddIndex(Tag("AMT", "AMOUNT", "ACTIVE", false, true)).ok());
    orval::Status s = c->AddIndex(orval::TagSpec{"", "UPPER(NAME)", "", false, false, "upper.ndx"});
    ASSERT_TRUE(s.ok()) << s.ToString();
    // The name alone decides: the tag is refused although its key expression differs from the
    // existing one's.
    EXPECT_TRUE(c->AddIndex(Tag("NAME", "BORN")).Is(Code::TagExists));
    EXPECT_TRUE(c->AddIndex(Tag("BAD", "NOTES")).Is(Code::BadIndexDesc));
  }
  // Read after the scope has closed the exclusive cursor. The flags must equal those of a table
  // created with its tags.
  const std::vector<uint8_t> b = ReadFileBytes(dir_.File("T.DBF"));
  EXPECT_EQ(b[28], 1);
  EXPECT_EQ(b[32 + 31], 1);  // NAME carries the tag of its name
  // The two refused tags left nothing behind, and the NDX index is counted in its own file.
  EXPECT_EQ(Tags("T").size(), 2u);
  EXPECT_EQ(Tags("T", dir_.File("upper.ndx")).size(), 1u);
  // The production index opens with the table, and its new tags are its orders.
  std::unique_ptr<orval::Cursor> c;
  ASSERT_TRUE(db_->OpenTable("T", {}, &c).ok());
  EXPECT_TRUE(c->fields()[0].tagged);
  // A level-3 table with its level-3 memo file takes no MDX tag; a read-only cursor adds no
  // production tag.
  orval::TableSpec three = People(3);
  ASSERT_TRUE(Create("L3", three).ok());
  std::unique_ptr<orval::Cursor> l3, ro;
  ASSERT_TRUE(db_->OpenTable("L3", {}, &l3).ok());
  EXPECT_TRUE(l3->AddIndex(Tag("NAME", "NAME")).Is(Code::IncompatibleForm));
  // An NDX file can still be added to the level-3 table, and this cursor is not even exclusive:
  // that condition is for production tags.
  EXPECT_TRUE(l3->AddIndex(orval::TagSpec{"", "NAME", "", false, false, "l3.ndx"}).ok());
  // T is still open through c and has to be let go before it can be opened exclusively.
  c.reset();
  ASSERT_TRUE(db_->OpenTable("T", orval::OpenOptions{true, true}, &ro).ok());
  // Exclusive use is granted here, so the refusal comes from the read-only option alone.
  EXPECT_TRUE(ro->AddIndex(Tag("RO", "NAME")).Is(Code::ReadOnlyTable));
  // Tags opens the table again, so the exclusive cursor has to be closed before the count.
  ro.reset();
  EXPECT_EQ(Tags("T").size(), 2u);
}

TEST_F(CreateTest, AnIndexAddedOverRecordsHoldsTheirKeys) {
  ASSERT_TRUE(Create("T", People()).ok());
  std::unique_ptr<orval::Cursor> c;
  ASSERT_TRUE(db_->OpenTable("T", orval::OpenOptions{false, true}, &c).ok());
  // The record is stored before the index exists, so its key can only come from reading the table
  // while the tag is built.
  orval::Record r = c->NewRecord();
  ASSERT_TRUE(r.SetText("NAME", "Smith").ok());
  ASSERT_TRUE(c->Append(r).ok());
  ASSERT_TRUE(c->AddIndex(Tag("NAME", "NAME")).ok());
  EXPECT_EQ(FilesIn(dir_.path()), (std::vector<std::string>{"T.DBF", "T.DBT", "T.MDX"}));
  std::unique_ptr<orval::Index> index;
  ASSERT_TRUE(orval::Index::Open(*c, "", &index).ok());
  std::vector<uint32_t> records;
  // Walks the keys of the first tag in forward order; the callback returns true to be given the
  // next key.
  ASSERT_TRUE(index
                  ->Keys(0, false,
                         [&](const orval::IndexKey& k) {
                           records.push_back(k.record);
                           return true;
                         })
                  .ok());
  // Record numbers start at 1, and the one record must appear exactly once.
  EXPECT_EQ(records, std::vector<uint32_t>{1});
}

}  // namespace
