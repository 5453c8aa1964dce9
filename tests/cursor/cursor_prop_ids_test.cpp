// GetProp and SetProp for every property identifier, with their failures.
#include <sys/stat.h>

#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "fields/field_types.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest::cursor_prop_ids_test {
namespace {

// Gives each test a newly written KNOWN.DBF with one blank record and an open cursor on it. The
// tests may therefore change the file object's fields, provided they put back what the closing
// cursor still needs.
class PropIdsTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("KNOWN.DBF", KnownFields(), 1);
    c_ = OpenOk("KNOWN.DBF");
    ASSERT_NE(c_, nullptr);
  }
  // Reads a property into a buffer 8 bytes larger than it should need, filled with 0xEE, then
  // checks the reported length and that the surplus is untouched. For a 2-byte property the buffer
  // has 10 bytes and bytes 2 to 9 must still be 0xEE. Failures are recorded with the identifier
  // but do not stop the test.
  Bytes Get(uint32_t id, uint16_t expectedSize) {
    uint16_t length = 0;
    Bytes b(expectedSize + 8, 0xEE);
    EXPECT_EQ(c_->ops->GetProp(c_, id, static_cast<uint16_t>(b.size()), b.data(), &length), 0) << std::hex << id;
    EXPECT_EQ(length, expectedSize) << std::hex << id;
    // Nothing is written past the property.
    for (size_t i = expectedSize; i < b.size(); ++i) EXPECT_EQ(b[i], 0xEE) << std::hex << id;
    b.resize(expectedSize);
    return b;
  }
  // Decodes the two bytes as little-endian. The temporary vector lives until the end of the full
  // expression, so the pointer into it is still good during the load.
  uint16_t Word(uint32_t id) { return LoadLe16(Get(id, 2).data()); }
  // Text properties have a fixed size whatever their content; strnlen keeps the scan inside it
  // even if no NUL was written.
  std::string Text(uint32_t id, uint16_t size) {
    Bytes b = Get(id, size);
    return std::string(reinterpret_cast<char*>(b.data()), strnlen(reinterpret_cast<char*>(b.data()), size));
  }
  TableCursor* c_ = nullptr;
};

TEST_F(PropIdsTest, EveryIdentifier) {
  // The reported length is that of the whole text field: the five letters of KNOWN still count as
  // 82 bytes.
  EXPECT_EQ(Text(kPropTableName, 82), "KNOWN");
  EXPECT_EQ(Text(kPropTableType, 32), "VELLO3");
  EXPECT_EQ(Word(kPropTableLevel), 3);
  EXPECT_EQ(Text(kPropFullPath, 82), Path("KNOWN.DBF"));
  EXPECT_EQ(Word(kPropTranslationMode), 0);
  EXPECT_EQ(Word(kPropReserved6), 0);
  EXPECT_EQ(Word(kPropReserved7), 0);
  Bytes stamp = Get(kPropLastUpdate, 8);
  uint8_t expected[8];
  // The expected stamp is composed by the engine's own routines with a time of zero, because a DBF
  // header records only the day of the last update.
  ASSERT_EQ(EngineComposeDateTime(EngineEncodeDate(12, 22, 2026), EngineEncodeTime(0, 0, 0), expected), 0);
  EXPECT_EQ(std::memcmp(stamp.data(), expected, 8), 0);
  EXPECT_EQ(Word(kPropSoftDelete), 0);
  char ld[64] = {};
  EngineLdGetName(c_->file->languageDriver, ld);
  EXPECT_EQ(Text(kPropLanguageDriver, 32), ld);
  EXPECT_EQ(Text(kPropCursorName, 32), "");
  EXPECT_EQ(Word(kPropCallbackFilter), 0);
  EXPECT_EQ(Word(kPropShareMode), 0);
  EXPECT_EQ(Word(kPropSuppressLockStamp), 0);
}

TEST_F(PropIdsTest, TableTypeByLevel) {
  // Level 25 shares the type name of level 5. The level is changed in the open file object, which
  // shows that the name is worked out at each call and not kept from the open.
  for (auto [level, type] : {std::pair{3, "VELLO3"}, {4, "VELLO4"}, {5, "VELLO5"}, {25, "VELLO5"}}) {
    c_->file->level = static_cast<uint16_t>(level);
    EXPECT_EQ(Text(kPropTableType, 32), type) << level;
  }
  // Puts back the level the table was written with before the cursor is closed.
  c_->file->level = 3;
}

TEST_F(PropIdsTest, LongPathsComeWholeOrNotAtAll) {
  // A directory name of 100 characters alone makes the path longer than the 82 bytes that a short
  // path is given.
  std::string dir = dir_.path() + "/" + std::string(100, 'd');
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  WriteTable(std::string(100, 'd') + "/LONG.DBF", KnownFields());
  TableCursor* c = OpenOk(dir + "/LONG.DBF");
  ASSERT_NE(c, nullptr);
  // The size counts the closing NUL, and a buffer of exactly this size must be enough.
  const uint16_t size = static_cast<uint16_t>(std::strlen(c->file->path) + 1);
  char small[82];
  uint16_t length = 0;
  // The refusal still reports the length needed, so a caller can allocate that much and ask again.
  EXPECT_EQ(c->ops->GetProp(c, kPropFullPath, sizeof small, small, &length), ErrBufferTooSmall);
  EXPECT_EQ(length, size);
  // Filled with x so that the terminator has to come from GetProp. The comparison goes through
  // c_str() because the string itself also holds that NUL.
  std::string whole(size, 'x');
  EXPECT_EQ(c->ops->GetProp(c, kPropFullPath, size, whole.data(), &length), 0);
  EXPECT_EQ(whole.c_str(), dir + "/LONG.DBF");
}

TEST_F(PropIdsTest, GetFailures) {
  uint8_t one = 0x77;
  uint16_t length = 0;
  // One byte is too few for a word: the needed length is still given, and the byte keeps its 0x77.
  EXPECT_EQ(c_->ops->GetProp(c_, kPropTableLevel, 1, &one, &length), ErrBufferTooSmall);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(one, 0x77);
  length = 0;
  // A null buffer only asks for the length, so the capacity of 10, less than the 82 needed, is no
  // error.
  EXPECT_EQ(c_->ops->GetProp(c_, kPropTableName, 10, nullptr, &length), 0);
  EXPECT_EQ(length, 82);
  EXPECT_EQ(c_->ops->GetProp(c_, 0x00050099, 100, &one, &length), ErrNotSupported);
  // A header without a valid date has no stamp to give.
  c_->file->header[2] = 13;
  uint8_t stamp[8];
  // The buffer is exactly large enough, so the error can only come from the month byte, which was
  // set to 13 above.
  EXPECT_EQ(c_->ops->GetProp(c_, kPropLastUpdate, 8, stamp, &length), ErrValueDoesNotFit);
  c_->file->header[2] = 12;
}

// One value to set, the result expected from SetProp, and the mode that must be read back
// afterwards.
struct ModeCase {
  uintptr_t value;
  Result result;
  uint16_t mode;
};

class TranslationModeProp : public PropIdsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(TranslationModeProp, OnlyPhysicalAndLogical) {
  // Each case starts from the logical mode, so a refused value must leave 2 behind, while an
  // accepted 0 is seen to change it.
  ASSERT_EQ(c_->ops->SetProp(c_, kPropTranslationMode, kModeLogical, 0), 0);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropTranslationMode, GetParam().value, 0), GetParam().result);
  EXPECT_EQ(Word(kPropTranslationMode), GetParam().mode);
  // Changing the mode does not switch the cursor's own descriptor pointer, which stays on the
  // native descriptors in both modes.
  EXPECT_EQ(c_->fieldDescs, c_->file->nativeDescs);
}

// The value 0x10000 has a zero low word: if it were cut to 16 bits before the check, it would pass
// as mode 0.
INSTANTIATE_TEST_SUITE_P(Values, TranslationModeProp,
                         ::testing::Values(ModeCase{0, 0, 0}, ModeCase{2, 0, 2}, ModeCase{1, ErrNotSupported, 2},
                                           ModeCase{3, ErrNotSupported, 2}, ModeCase{0x10000, ErrNotSupported, 2}),
                         [](const auto& info) { return "Value" + std::to_string(info.param.value); });

TEST_F(PropIdsTest, SetEveryWritableIdentifier) {
  // The two reserved identifiers accept a value and drop it, so reading them still gives 0.
  EXPECT_EQ(c_->ops->SetProp(c_, kPropReserved6, 5, 0), 0);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropReserved7, 5, 0), 0);
  EXPECT_EQ(Word(kPropReserved6), 0);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropSoftDelete, 1, 0), 0);
  EXPECT_EQ(Word(kPropSoftDelete), 1);
  // Any non-zero value is stored as 1: the 7 set here is read back as 1.
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCallbackFilter, 7, 0), 0);
  EXPECT_EQ(Word(kPropCallbackFilter), 1);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCallbackFilter, 0, 0), 0);
  EXPECT_EQ(Word(kPropCallbackFilter), 0);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropSuppressLockStamp, 1, 0), 0);
  EXPECT_EQ(Word(kPropSuppressLockStamp), 1);
}

TEST_F(PropIdsTest, CursorName) {
  // With its NUL, a name of 31 characters exactly fills the 32 bytes of the property. One more
  // character is refused, and the earlier name stays.
  const std::string longest(31, 'n');
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCursorName, reinterpret_cast<uintptr_t>(longest.c_str()), 0), 0);
  EXPECT_EQ(Text(kPropCursorName, 32), longest);
  const std::string tooLong(32, 'x');
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCursorName, reinterpret_cast<uintptr_t>(tooLong.c_str()), 0),
            ErrInvalidParameter);
  EXPECT_EQ(Text(kPropCursorName, 32), longest);
  // A non-zero length is accepted and ignored, as is a null name.
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCursorName, reinterpret_cast<uintptr_t>("OTHER"), 5), 0);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropCursorName, 0, 0), 0);
  EXPECT_EQ(Text(kPropCursorName, 32), longest);
}

TEST_F(PropIdsTest, ShareModeChangesOnlyForTheOnlyUser) {
  // As the only cursor on the file, this one may change the mode, and the change must reach both
  // the property and the shared file object.
  ASSERT_EQ(c_->ops->SetProp(c_, kPropShareMode, kShareExclusive, 0), 0);
  EXPECT_EQ(Word(kPropShareMode), 1);
  EXPECT_EQ(c_->file->shareMode, 1);
  ASSERT_NE(c_->tableLock, nullptr);
  alignas(8) CursorProps p;  // its words lie at even offsets
  ASSERT_EQ(c_->ops->GetCursorProps(c_, &p), 0);
  EXPECT_EQ(p.shareMode, 1);
  ASSERT_EQ(c_->ops->SetProp(c_, kPropShareMode, kShareShared, 0), 0);
  EXPECT_EQ(c_->file->shareMode, 0);
  // The second cursor is opened only after the mode is shared again. From then on the first is no
  // longer the only user, so the change is refused and the mode stays 0.
  TableCursor* other = OpenOk("KNOWN.DBF");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(c_->ops->SetProp(c_, kPropShareMode, kShareExclusive, 0), ErrInUse);
  EXPECT_EQ(Word(kPropShareMode), 0);
}

TEST_F(PropIdsTest, ReadOnlyAndUnknownIdentifiersAreRefused) {
  // Six identifiers that can be read but not set, followed by two that name no property; both
  // kinds give the same error.
  for (uint32_t id : {kPropTableName, kPropTableType, kPropTableLevel, kPropFullPath, kPropLastUpdate,
                      kPropLanguageDriver, 0x00050099u, 0u})
    EXPECT_EQ(c_->ops->SetProp(c_, id, 1, 0), ErrNotSupported) << std::hex << id;
}

}  // namespace
}  // namespace cursortest::cursor_prop_ids_test
