// The header check of an open and the header images the driver writes, over byte buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "storage/dbf/dbf_header_check.h"
#include "storage/dbf/dbf_header_image.h"

namespace {

using namespace dbf;

// Decides which DBF headers an open accepts and verifies the header images built for new tables,
// all on byte buffers with no file opened. A Spec describes a table, Make turns it into header
// bytes, and Check passes those bytes through the start check, the descriptor count and the rest
// check, each step feeding the next. The case table sends its rows along that path, and some image
// tests feed built headers back into it. The remaining tests cover block arithmetic, cipher
// padding and companion file names. The local language functions share the counter g_opened, which
// has to be reset before a test relies on it.
struct F {
  std::string name;
  char letter;
  uint8_t width;
  uint8_t decimals = 0;
};

// The defaults form a table that passes the check, so a case names just the members it bends. With
// them the header length comes to 32 * 2 + 33 = 97 and the record length to 1 + 10 + 8 = 19.
// Designated initializers must follow the declaration order, so moving a member here can break the
// cases below.
struct Spec {
  uint8_t version = 0x03;
  std::vector<F> fields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}};
  uint8_t month = 12, day = 22;
  int headerLength = -1;  // -1: 32n + 33
  int recordLength = -1;  // -1: 1 + the widths
  uint8_t languageId = 0;
  uint8_t productionFlag = 0;
  bool terminator = true;
  int slack = 0;  // bytes after the terminator that the header length covers
};

// Builds the header and descriptors only; no records follow. The buffer starts zeroed, so bytes
// not set here, the record count among them, read as 0.
std::vector<uint8_t> Make(const Spec& s) {
  size_t n = s.fields.size();
  std::vector<uint8_t> h(kHeaderSize + kDescriptorSize * n + 1 + s.slack, 0);
  h[kVersion] = s.version;
  h[kYear] = 126;
  h[kMonth] = s.month;
  h[kDay] = s.day;
  // The count starts at 1 because a record has one byte ahead of its first field, which is why the
  // first field decodes at offset 1.
  int width = 1;
  for (size_t i = 0; i < n; ++i) {
    uint8_t* d = h.data() + kHeaderSize + kDescriptorSize * i;
    // A name shorter than the slot keeps the zeros after it as padding, and a longer one is cut at
    // kFieldNameSize so that it cannot run into the type byte.
    std::memcpy(d + kFieldName, s.fields[i].name.data(), std::min<size_t>(kFieldNameSize, s.fields[i].name.size()));
    d[kFieldType] = static_cast<uint8_t>(s.fields[i].letter);
    d[kFieldWidth] = s.fields[i].width;
    d[kFieldDecimals] = s.fields[i].decimals;
    width += s.fields[i].width;
  }
  // Without the terminator a non-zero byte stands in its place, so a descriptor count that looked
  // only for 0x0D would run on; the declared header length has to stop it.
  h[kHeaderSize + kDescriptorSize * n] = s.terminator ? kDescriptorEnd : 'Z';
  // The override is tested with >= 0 rather than for non-zero, so that a case can also ask for a
  // length of 0, as the "record length 0" case does for the record.
  int hl = s.headerLength >= 0 ? s.headerLength : static_cast<int>(kHeaderSize + kDescriptorSize * n + 1 + s.slack);
  StoreLe16(h.data() + kHeaderLength, static_cast<uint16_t>(hl));
  StoreLe16(h.data() + kRecordLength, static_cast<uint16_t>(s.recordLength >= 0 ? s.recordLength : width));
  h[kProductionFlag] = s.productionFlag;
  h[kLanguageId] = s.languageId;
  // The buffer only ever grows. A declared length above the built size gets zero bytes, so code
  // that trusts the declared length stays inside the vector; a shorter one, such as 32, leaves the
  // descriptors in place behind it.
  if (h.size() < static_cast<size_t>(hl)) h.resize(hl, 0);
  return h;
}

// A language-driver stand-in: id 27 exists, every other id is unknown.
constexpr uint8_t kKnownId = 27;
// Balance of drivers opened and not yet closed: OpenById adds one and CloseLd takes one away. A
// check that fails after opening a driver must bring it back to 0.
int g_opened = 0;
// A refused id leaves both the counter and *ld untouched. For id 27 the handle is 0x1000 + 27 =
// 0x101B, which is never 0, so a non-zero languageDriver in the outcome can be read as "one driver
// is open".
Result OpenById(void*, uint8_t id, uint32_t* ld) {
  if (id != kKnownId) return ErrBadLanguageDriver;
  ++g_opened;
  *ld = 0x1000 + id;
  return 0;
}
void CloseLd(void*, uint32_t) { --g_opened; }
// Folds in place and for ASCII letters only: 'a' (97) becomes 'A' (65), while digits, underscores
// and bytes above 0x7F stay as they are.
void UpperName(void*, uint32_t, char* name) {
  for (; *name; ++name)
    if (*name >= 'a' && *name <= 'z') *name = static_cast<char>(*name - 32);
}
// The leading null is the context pointer, which all three functions ignore.
const LanguageServices kLd{nullptr, OpenById, CloseLd, UpperName};

// When the start check fails, check keeps its zeroed state and fields stays empty, so look at
// result before reading either.
struct Outcome {
  Result result;
  HeaderStart start;
  HeaderCheck check;
  std::vector<DbfField> fields;
};

// The steps in the order an open runs them.
Outcome Check(const std::vector<uint8_t>& h, bool readOnlyRequest = false, bool temporary = false) {
  Outcome o{};
  o.result = CheckHeaderStart(h.data(), readOnlyRequest, &o.start);
  if (o.result) return o;
  // The count needs the header length that the start check has just stored, so it cannot move
  // ahead of that check.
  uint16_t count = CountDescriptors(h.data(), o.start.headerLength);
  // At least one element is allocated so that data() points at real storage even when the count is
  // 0, as in the "no fields" case. The resize after the check drops the spare element again, which
  // lets fields.size() serve as the field count.
  o.fields.resize(count ? count : 1);
  o.result = CheckHeaderRest(o.start, h.data(), count, temporary, kLd, o.fields.data(), &o.check);
  o.fields.resize(count);
  return o;
}

// Each field is one byte wide, so n fields make a record of n + 1 bytes. Even 1025 fields give a
// header of 32 * 1025 + 33 = 32833 bytes, which still fits the 16-bit length, so that case is not
// spoiled by a wrapped number.
std::vector<F> ManyFields(int n) {
  std::vector<F> f;
  for (int i = 0; i < n; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "F%d", i);
    f.push_back({name, 'C', 1});
  }
  return f;
}

// The level and field count are compared only for an accepted header; rows that expect an error
// fill them with 0.
struct Case {
  const char* what;
  Spec spec;
  bool readOnlyRequest;
  Result result;
  uint16_t level;       // when result is 0
  uint16_t fieldCount;  // when result is 0
};

// Most neighbouring rows sit on either side of a limit: day 31 and 32, N(20) and N(21), record
// length 32768 and 32769. The level follows from the content, so the same N(20) gives level 4 in a
// plain table and an error under 0x83. In the 4000-byte row each C(250) takes 251 bytes in the
// engine's view, one more than on disk, so sixteen make 4016 and raise the level to 5.
const Case kCases[] = {
    {"plain table", {}, false, 0, 3, 2},
    {"month 0", {.month = 0}, false, ErrHeaderCorrupt, 0, 0},
    {"month 13", {.month = 13}, false, ErrHeaderCorrupt, 0, 0},
    {"day 0", {.day = 0}, false, ErrHeaderCorrupt, 0, 0},
    {"day 32", {.day = 32}, false, ErrHeaderCorrupt, 0, 0},
    {"day 31", {.day = 31}, false, 0, 3, 2},
    {"header length 32", {.headerLength = 32}, false, ErrHeaderCorrupt, 0, 0},
    {"low version bits not 3", {.version = 0x04}, false, ErrHeaderCorrupt, 0, 0},
    {"0x43 for writing", {.version = 0x43}, false, ErrReadOnlyTable, 0, 0},
    {"0x43 read-only", {.version = 0x43}, true, 0, 3, 2},
    {"0x03 with an M field", {.version = 0x03, .fields = {{"TEXT", 'M', 10}}}, false, ErrHeaderCorrupt, 0, 0},
    {"0x83 with an M field", {.version = 0x83, .fields = {{"TEXT", 'M', 10}, {"N", 'N', 19}}}, false, 0, 3, 2},
    {"0x83 with an F field",
     {.version = 0x83, .fields = {{"TEXT", 'M', 10}, {"X", 'F', 8, 2}}},
     false,
     ErrHeaderCorrupt,
     0,
     0},
    {"0x83 with N(20)",
     {.version = 0x83, .fields = {{"TEXT", 'M', 10}, {"X", 'N', 20}}},
     false,
     ErrHeaderCorrupt,
     0,
     0},
    {"0x83 with a lock field",
     {.version = 0x83, .fields = {{"TEXT", 'M', 10}, {"_VELLOLOCK", 'C', 16}}},
     false,
     ErrHeaderCorrupt,
     0,
     0},
    {"0x83 with 129 fields",
     {.version = 0x83,
      .fields =
          [] {
            // 128 fields plus the memo make 129, one of the counts that a plain table accepts at
            // level 4 but 0x83 does not.
            auto f = ManyFields(128);
            f.push_back({"TEXT", 'M', 10});
            return f;
          }()},
     false,
     ErrHeaderCorrupt,
     0,
     0},
    {"0x8B with a memo", {.version = 0x8B, .fields = {{"TEXT", 'M', 10}}}, false, 0, 4, 1},
    {"0x8B with a binary field", {.version = 0x8B, .fields = {{"PIC", 'B', 10}}}, false, 0, 5, 1},
    {"0x8B with an OLE field", {.version = 0x8B, .fields = {{"OBJ", 'G', 10}}}, false, 0, 5, 1},
    {"F field", {.fields = {{"X", 'F', 10, 2}}}, false, 0, 4, 1},
    {"N(20)", {.fields = {{"X", 'N', 20}}}, false, 0, 4, 1},
    {"N(21)", {.fields = {{"X", 'N', 21}}}, false, ErrHeaderCorrupt, 0, 0},
    {"N(0)", {.fields = {{"X", 'N', 0}}}, false, ErrHeaderCorrupt, 0, 0},
    {"D of width 7", {.fields = {{"X", 'D', 7}}}, false, ErrHeaderCorrupt, 0, 0},
    {"L of width 2", {.fields = {{"X", 'L', 2}}}, false, ErrHeaderCorrupt, 0, 0},
    {"M of width 4", {.version = 0x8B, .fields = {{"X", 'M', 4}}}, false, ErrHeaderCorrupt, 0, 0},
    {"unknown letter", {.fields = {{"X", 'Q', 4}}}, false, ErrHeaderCorrupt, 0, 0},
    {"X outside a temporary table", {.fields = {{"X", 'X', 4}}}, false, ErrHeaderCorrupt, 0, 0},
    {"lock field", {.fields = {{"_VELLOLOCK", 'C', 16}}}, false, 0, 4, 1},
    {"two lock fields", {.fields = {{"_VELLOLOCK", 'C', 16}, {"_vellolock", 'C', 16}}}, false, ErrHeaderCorrupt, 0, 0},
    {"a narrow lock field is text", {.fields = {{"_VELLOLOCK", 'C', 6}}}, false, 0, 3, 1},
    {"129 fields", {.fields = ManyFields(129)}, false, 0, 4, 129},
    {"256 fields", {.fields = ManyFields(256)}, false, 0, 5, 256},
    {"1025 fields", {.fields = ManyFields(1025)}, false, ErrHeaderCorrupt, 0, 0},
    {"engine view above 4000 bytes",
     {.fields = {{"A", 'C', 250},
                 {"B", 'C', 250},
                 {"C", 'C', 250},
                 {"D", 'C', 250},
                 {"E", 'C', 250},
                 {"F", 'C', 250},
                 {"G", 'C', 250},
                 {"H", 'C', 250},
                 {"I", 'C', 250},
                 {"J", 'C', 250},
                 {"K", 'C', 250},
                 {"L", 'C', 250},
                 {"M", 'C', 250},
                 {"N", 'C', 250},
                 {"O", 'C', 250},
                 {"P", 'C', 250}}},
     false,
     0,
     5,
     16},
    {"production flag", {.productionFlag = 1}, false, 0, 4, 2},
    {"known language id", {.languageId = kKnownId}, false, 0, 4, 2},
    {"unknown language id 3", {.languageId = 3}, false, 0, 25, 2},
    {"unknown language id 200", {.languageId = 200}, false, 0, 25, 2},
    {"unknown language id 50", {.languageId = 50}, false, ErrBadLanguageDriver, 0, 0},
    {"unknown language id 255", {.languageId = 255}, false, ErrBadLanguageDriver, 0, 0},
    {"descriptors ended by 0x0D", {.slack = 70}, false, 0, 3, 2},
    {"descriptors ended by the header length", {.headerLength = 96, .terminator = false}, false, 0, 3, 2},
    {"foreign memo table", {.version = 0xF5, .fields = {{"TEXT", 'M', 10}}}, false, 0, 3, 1},
    {"foreign memo table with a binary field",
     {.version = 0xF5, .fields = {{"PIC", 'B', 10}}},
     false,
     ErrHeaderCorrupt,
     0,
     0},
    {"record length below the fields", {.recordLength = 10}, false, ErrHeaderCorrupt, 0, 0},
    {"record length above the fields", {.recordLength = 40}, false, 0, 3, 2},
    {"record length 0", {.recordLength = 0}, false, ErrHeaderCorrupt, 0, 0},
    {"record length 32768", {.recordLength = 32768}, false, 0, 3, 2},
    {"record length 32769 would span three blocks", {.recordLength = 32769}, false, ErrHeaderCorrupt, 0, 0},
    {"no fields", {.fields = {}}, false, ErrHeaderCorrupt, 0, 0},
};

class HeaderCheckTable : public ::testing::TestWithParam<Case> {};

TEST_P(HeaderCheckTable, Decides) {
  const Case& c = GetParam();
  // Check does not close a driver that a successful check left open, so the balance of an earlier
  // case would carry over without this reset.
  g_opened = 0;
  Outcome o = Check(Make(c.spec), c.readOnlyRequest);
  EXPECT_EQ(o.result, c.result) << c.what;
  // Both results have to be 0, since an unexpected failure leaves nothing worth comparing; such a
  // run goes to the other branch, where the driver balance is still tested.
  if (c.result == 0 && o.result == 0) {
    EXPECT_EQ(o.check.table.level, c.level) << c.what;
    EXPECT_EQ(o.fields.size(), c.fieldCount) << c.what;
    EXPECT_EQ(g_opened, o.check.languageDriver ? 1 : 0) << c.what;
  } else {
    EXPECT_EQ(g_opened, 0) << c.what << ": a driver opened for a failed check stays open";
  }
}

// GoogleTest allows only letters, digits and underscores in these names and requires them to be
// unique. "N(20)" becomes "N_20_", so two descriptions that differ in punctuation alone would
// collide.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderCheckTable, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  // The cast matters because isalnum is undefined for a negative char.
  for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// The mark comes from the version byte, not from the request: 0x43 sets it, while a plain 0x03
// table opened with a read-only request stays unmarked.
TEST(HeaderCheck, ReadOnlyBitsMarkTheTable) {
  Outcome o = Check(Make({.version = 0x43}), true);
  ASSERT_EQ(o.result, 0);
  EXPECT_TRUE(o.start.readOnly);
  o = Check(Make({}), true);
  EXPECT_FALSE(o.start.readOnly);
}

// Offsets add up the widths on disk, starting at 1: NAME fills bytes 1 to 10, so SMALL starts at
// 11. The engine's view has sizes of its own, here 58 bytes in all, to which the memo field adds
// none.
TEST(HeaderCheck, FieldsDecodeWithOffsetsAndEngineView) {
  Outcome o = Check(Make({.version = 0x8B,
                          .fields = {{"name", 'C', 10},
                                     {"SMALL", 'N', 4},
                                     {"BIG", 'N', 5},
                                     {"FRAC", 'N', 4, 1},
                                     {"WHEN", 'D', 8},
                                     {"OK", 'L', 1},
                                     {"TEXT", 'M', 10},
                                     {"_VELLOLOCK", 'C', 16}}}));
  ASSERT_EQ(o.result, 0);
  const auto& f = o.fields;
  EXPECT_STREQ(f[0].name, "NAME");
  EXPECT_EQ(f[0].nativeType, PhysCharacter);
  EXPECT_EQ(f[0].offset, 1);
  EXPECT_EQ(f[0].logicalSize, 11);
  EXPECT_EQ(f[1].offset, 11);
  // The integer form needs both a narrow width and no decimals; the next two fields each break one
  // of these conditions.
  EXPECT_EQ(f[1].logicalType, 5);  // N(4,0): a 16-bit integer
  EXPECT_EQ(f[1].logicalSize, 2);
  EXPECT_EQ(f[2].logicalType, 7);  // N(5,0): a double
  EXPECT_EQ(f[3].logicalType, 7);  // N(4,1): a double
  EXPECT_EQ(f[3].decimals, 1);
  EXPECT_EQ(f[4].logicalType, 2);
  EXPECT_EQ(f[5].logicalType, 4);
  EXPECT_EQ(f[6].logicalType, 3);
  EXPECT_EQ(f[6].logicalSubtype, 22);
  EXPECT_EQ(f[7].nativeType, PhysLockInfo);
  EXPECT_EQ(f[7].logicalType, 16);
  EXPECT_EQ(f[7].logicalSize, 23);
  // Field numbers count from 1, so the field at index 7 is number 8, and 0 is left to mean that
  // there is no lock field.
  EXPECT_EQ(o.check.table.lockFieldNo, 8);
  EXPECT_EQ(o.check.table.blobFieldCount, 1);
  EXPECT_EQ(o.check.table.memo, MemoNeed::Dbt4);
  EXPECT_EQ(o.check.table.logicalRecordSize, 11 + 2 + 8 + 8 + 4 + 2 + 0 + 23);
}

// The N field asks for 200 decimals in a width of 5 and gets 5; an oversized value is cut down
// instead of failing the open. The C and D fields lose theirs altogether.
TEST(HeaderCheck, DecimalsAreClampedToTheWidthAndKeptOnlyForNumbers) {
  Outcome o = Check(Make({.fields = {{"N", 'N', 5, 200}, {"F", 'F', 8, 3}, {"C", 'C', 10, 3}, {"D", 'D', 8, 9}}}));
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.fields[0].decimals, 5);
  EXPECT_EQ(o.fields[1].decimals, 3);
  EXPECT_EQ(o.fields[2].decimals, 0);
  EXPECT_EQ(o.fields[3].decimals, 0);
}

// Language id 3 is unknown to OpenById, which puts the table at the foreign level. There the same
// name and width that make a lock field at level 4 give an ordinary character field.
TEST(HeaderCheck, LockFieldHasNoMeaningAtTheForeignLevel) {
  Outcome o = Check(Make({.fields = {{"_VELLOLOCK", 'C', 16}}, .languageId = 3}));
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.check.table.level, kLevelForeign);
  EXPECT_EQ(o.check.table.lockFieldNo, 0);
  EXPECT_EQ(o.fields[0].nativeType, PhysCharacter);
}

TEST(HeaderCheck, ForeignMemoTableGoesToTheMemoDecision) {
  Outcome o = Check(Make({.version = 0xF5, .fields = {{"TEXT", 'M', 10}, {"OBJ", 'G', 10}}}));
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.check.table.memo, MemoNeed::Foreign);
}

// The record count is judged with the record length, by where the last record would end. At 32768
// bytes each, 200000 records need 6,553,600,000 bytes, beyond what 32 bits can address, and are
// refused; 100000 need 3,276,800,000 and pass, so the bound lies above the signed 32-bit range.
TEST(HeaderCheck, CountIsBoundedByOffsets) {
  Spec s;
  s.recordLength = 60000;
  std::vector<uint8_t> h = Make(s);
  StoreLe32(h.data() + 4, 0x7FFFFF00);
  HeaderStart start;
  EXPECT_EQ(CheckHeaderStart(h.data(), false, &start), ErrHeaderCorrupt);
  s.recordLength = 32768;
  h = Make(s);
  StoreLe32(h.data() + 4, 200000);  // 6.5 GB of records
  EXPECT_EQ(CheckHeaderStart(h.data(), false, &start), ErrHeaderCorrupt);
  StoreLe32(h.data() + 4, 100000);
  EXPECT_EQ(CheckHeaderStart(h.data(), false, &start), 0);
}

// A round trip: the built bytes are first compared one by one and then decoded by the same check
// an open uses. For four fields the file has 32 * 4 + 34 = 162 bytes, and the year is stored less
// 1900, so 2026 becomes 126.
TEST(HeaderImage, NewTableDecodesToItsFields) {
  NewField fields[] = {{"NAME", PhysCharacter, 20, 0, 1},
                       {"PRICE", PhysNumeric, 10, 2, 0},
                       {"NOTES", PhysMemo, 10, 0, 0},
                       {"_VELLOLOCK", PhysLockInfo, 16, 0, 0}};
  std::vector<uint8_t> file(NewFileSize(4));
  ASSERT_EQ(BuildNewTable(fields, 4, 4, kKnownId, 1, 2026, 12, 22, file.data(), file.size()), 0);
  EXPECT_EQ(file.size(), 32u * 4 + 34);
  EXPECT_EQ(file[kVersion], kVersionDbt4);
  EXPECT_EQ(file[kYear], 126);
  EXPECT_EQ(LoadLe16(file.data() + kHeaderLength), 32 * 4 + 33);
  EXPECT_EQ(LoadLe16(file.data() + kRecordLength), 1 + 20 + 10 + 10 + 16);
  EXPECT_EQ(file[file.size() - 2], kDescriptorEnd);
  EXPECT_EQ(file.back(), kEofByte);
  // An empty table is header length + 1 bytes, ending in 0x1A.
  EXPECT_EQ(file.size(), LoadLe16(file.data() + kHeaderLength) + 1u);
  Outcome o = Check(file);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.fields.size(), 4u);
  EXPECT_STREQ(o.fields[3].name, "_VELLOLOCK");
  EXPECT_EQ(o.fields[3].nativeType, PhysLockInfo);
  EXPECT_EQ(o.fields[1].decimals, 2);
  EXPECT_EQ(o.fields[0].tagFlag, 1);
  EXPECT_EQ(o.check.table.level, 4);
  EXPECT_TRUE(o.check.hasProductionIndex);
}

// A memo field selects the version byte by level, while a table without one gets the plain version
// even at level 5. All three builds write into the same buffer, so each must overwrite the version
// and language id left by the one before.
TEST(HeaderImage, VersionAndLanguageIdByLevel) {
  NewField memo[] = {{"T", PhysMemo, 10, 0, 0}};
  NewField plain[] = {{"T", PhysCharacter, 10, 0, 0}};
  std::vector<uint8_t> file(NewFileSize(1));
  ASSERT_EQ(BuildNewTable(memo, 1, 3, kKnownId, 0, 2000, 1, 1, file.data(), file.size()), 0);
  EXPECT_EQ(file[kVersion], kVersionDbt3);
  EXPECT_EQ(file[kLanguageId], 0);  // level 3 never carries a language id
  EXPECT_EQ(file[kYear], 100);
  ASSERT_EQ(BuildNewTable(memo, 1, 5, kKnownId, 0, 2000, 1, 1, file.data(), file.size()), 0);
  EXPECT_EQ(file[kVersion], kVersionDbt4);
  EXPECT_EQ(file[kLanguageId], kKnownId);
  ASSERT_EQ(BuildNewTable(plain, 1, 5, kKnownId, 0, 2000, 1, 1, file.data(), file.size()), 0);
  EXPECT_EQ(file[kVersion], kVersionPlain);
}

// The per-field tag flags and the table's production flag are set independently: B keeps a tag
// flag of 1 although the table flag is cleared. The tags array needs one entry per field, in
// descriptor order.
TEST(HeaderImage, ProductionFlagsRewrite) {
  NewField fields[] = {{"A", PhysCharacter, 5, 0, 1}, {"B", PhysCharacter, 5, 0, 0}};
  std::vector<uint8_t> file(NewFileSize(2));
  ASSERT_EQ(BuildNewTable(fields, 2, 4, 0, 1, 2026, 1, 2, file.data(), file.size()), 0);
  uint16_t tags[] = {0, 1};
  SetProductionFlags(file.data(), 2, tags, false, kKnownId);
  EXPECT_EQ(file[kProductionFlag], 0);
  EXPECT_EQ(file[kHeaderSize + kFieldTagFlag], 0);
  EXPECT_EQ(file[kHeaderSize + kDescriptorSize + kFieldTagFlag], 1);
  EXPECT_EQ(file[kLanguageId], kKnownId);
}

TEST(HeaderImage, EncipheredRecordsArePaddedAndMarked) {
  // In these cases the length grows to at least 16 and otherwise to a multiple of 4, and the mark
  // is 0xFF less the bytes added: 10 grows by 6 to 16, giving 0xF9, and 20 grows by none, giving
  // 0xFF. The original length can thus be worked out from the two.
  struct {
    uint32_t plain, padded;
    uint8_t mark;
  } cases[] = {{10, 16, 0xF9}, {17, 20, 0xFC}, {20, 20, 0xFF}, {1, 16, 0xF0}};
  for (const auto& c : cases) {
    uint8_t mark = 0;
    EXPECT_EQ(CipherPaddedLength(c.plain, &mark), c.padded) << c.plain;
    EXPECT_EQ(mark, c.mark) << c.plain;
  }
  NewField fields[] = {{"A", PhysCharacter, 9, 0, 0}};
  std::vector<uint8_t> file(NewFileSize(1));
  ASSERT_EQ(BuildNewTable(fields, 1, 4, 0, 0, 2026, 1, 2, file.data(), file.size(), true), 0);
  // The field's 9 bytes and the leading byte make 10, so the header carries the padded length of
  // 16, not the sum of the widths.
  EXPECT_EQ(LoadLe16(file.data() + kRecordLength), 16);
  EXPECT_EQ(file[kCipherMark], 0xF9);
}

TEST(Format, BlockSizeAndBlockCount) {
  // Sizes step from 4096 straight to 16384, and the first step comes at 4000, before the block is
  // full.
  EXPECT_EQ(BlockSizeFor(4000), 4096u);
  EXPECT_EQ(BlockSizeFor(4001), 16384u);
  EXPECT_EQ(BlockSizeFor(16384), 16384u);
  EXPECT_EQ(BlockSizeFor(16385), 32768u);
  // 161-byte header and 100-byte records: record 40 starts at 4061 and straddles blocks 1 and 2.
  EXPECT_EQ(RecordOffset(40, 100, 161), 4061u);
  // Blocks cover the header as well, so an empty table still has one. With 39 records the data
  // ends at 161 + 3900 = 4061, inside the first 4096 bytes; the 40th ends at 4161 and needs a
  // second block.
  EXPECT_EQ(BlockCountFor(0, 100, 161, 4096), 1u);
  EXPECT_EQ(BlockCountFor(39, 100, 161, 4096), 1u);
  EXPECT_EQ(BlockCountFor(40, 100, 161, 4096), 2u);
  // Data ending on the block boundary: the end-of-file byte starts no block of its own here.
  EXPECT_EQ(DataEndInBlock(40, 100, 96, 4096), 0u);
  EXPECT_EQ(BlockCountFor(40, 100, 96, 4096), 1u);
}

// The companion letter takes the third place of the extension, and a shorter extension is filled
// up with underscores first: "A" gives "A_T" and none gives "__T". Only a dot after the last slash
// starts an extension, so "/d.x/SALES" counts as having none.
TEST(Format, CompanionNames) {
  struct {
    const char* table;
    const char* memo;
    const char* index;
  } cases[] = {
      {"/d/CUSTOMER.DBF", "/d/CUSTOMER.DBT", "/d/CUSTOMER.MDX"},
      {"/d/customer.dbf", "/d/customer.DBT", "/d/customer.MDX"},
      {"/d/SALES.TAB", "/d/SALES.TAT", "/d/SALES.TAX"},
      {"/d/SALES.AB", "/d/SALES.ABT", "/d/SALES.ABX"},
      {"/d/SALES.A", "/d/SALES.A_T", "/d/SALES.A_X"},
      {"/d/SALES", "/d/SALES.__T", "/d/SALES.__X"},
      {"/d.x/SALES", "/d.x/SALES.__T", "/d.x/SALES.__X"},
  };
  for (const auto& c : cases) {
    char out[64];
    ASSERT_TRUE(CompanionPath(c.table, 'T', out, sizeof out));
    EXPECT_STREQ(out, c.memo);
    ASSERT_TRUE(CompanionPath(c.table, 'X', out, sizeof out));
    EXPECT_STREQ(out, c.index);
  }
  // The result needs 16 bytes with its terminating zero, so 8 must be reported as a failure rather
  // than filled with a cut path.
  char small[8];
  EXPECT_FALSE(CompanionPath("/d/CUSTOMER.DBF", 'T', small, sizeof small));
  EXPECT_TRUE(IsCvtPath("/d/OLD.cvt"));
  EXPECT_FALSE(IsCvtPath("/d.cvt/OLD"));
}

}  // namespace
