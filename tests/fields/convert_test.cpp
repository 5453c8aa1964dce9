// Every converter pair read and written through the routines a table gets for its fields:
// logical values (translation mode 2) and raw bytes (mode 0), and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "fields/field_convert.h"

namespace {

// Names the form a converter delivers: Int and Bool are 16-bit integers, Double is 8 bytes, Text
// is characters and Date is a 32-bit encoded day.
enum class Kind { None, Int, Double, Text, Bool, Date };

// Only the members that belong to the kind carry meaning; the others keep their defaults.
struct Value {
  Kind kind = Kind::None;
  double number = 0;             // Int, Double, Bool
  const char* text = "";         // Text
  uint16_t y = 0, m = 0, d = 0;  // Date
};
Value Int(int v) { return {Kind::Int, double(v)}; }
Value Dbl(double v) { return {Kind::Double, v}; }
// The braces fill members in the order of their declaration, so the 0 for number is needed to
// reach text. Moving a member of Value means changing these helpers.
Value Txt(const char* t) { return {Kind::Text, 0, t}; }
Value Bool(int v) { return {Kind::Bool, double(v)}; }
Value Date(uint16_t y, uint16_t m, uint16_t d) { return {Kind::Date, 0, "", y, m, d}; }

// Builds the least description the converters need. The width goes into both units1 and length,
// and all else stays zero.
FieldDesc Physical(uint16_t type, uint16_t width, uint16_t decimals) {
  FieldDesc f{};
  f.type = type;
  f.units1 = width;
  f.units2 = decimals;
  f.length = width;
  return f;
}

// Fetches the two converter pairs of a field, logical for values and physical for raw bytes. A
// failed lookup is reported, but the zeroed struct is still returned.
FieldFunctions FunctionsOf(const FieldDesc& f) {
  FieldFunctions fn{};
  EXPECT_EQ(FieldFunctionsFor(f, &fn), 0);
  return fn;
}

struct ReadCase {
  const char* label;
  uint16_t type, width, decimals;
  const char* image;
  Result result;
  Value expected;           // when the result is 0
  const char* writtenBack;  // what writing the value back stores; null: the image itself
};

// A numeric field without decimals and at most 4 wide reads as a 16-bit integer, since 9999 fits
// below 32767 and 99999 would not. One more place or any decimals makes it a double. A blank image
// gives ErrFieldBlank and still delivers a zero or empty value. In dates, a blank beside a digit
// is skipped rather than read as 0: the month "1 " is January, not October.
const ReadCase kReads[] = {
    {"text", PhysCharacter, 6, 0, "ab c  ", 0, Txt("ab c"), nullptr},
    {"text leading blanks kept", PhysCharacter, 4, 0, "  xy", 0, Txt("  xy"), nullptr},
    {"text blank", PhysCharacter, 3, 0, "   ", ErrFieldBlank, Txt(""), nullptr},
    {"N(4,0) right-aligned", PhysNumeric, 4, 0, "  12", 0, Int(12), nullptr},
    {"N(4,0) negative", PhysNumeric, 4, 0, "-999", 0, Int(-999), nullptr},
    {"N(4,0) left-aligned is blank", PhysNumeric, 4, 0, "12  ", ErrFieldBlank, Int(0), nullptr},
    {"N(4,0) overflowed is blank", PhysNumeric, 4, 0, "****", ErrFieldBlank, Int(0), nullptr},
    {"N(4,0) blank", PhysNumeric, 4, 0, "    ", ErrFieldBlank, Int(0), nullptr},
    {"F(3,0) integer", PhysFloat, 3, 0, "-42", 0, Int(-42), nullptr},
    {"N(5,0) is a double", PhysNumeric, 5, 0, "12345", 0, Dbl(12345), nullptr},
    {"N(4,1) is a double", PhysNumeric, 4, 1, " 1.5", 0, Dbl(1.5), nullptr},
    {"N(8,2) negative", PhysNumeric, 8, 2, "  -12.25", 0, Dbl(-12.25), nullptr},
    {"N(10,0) exponent form", PhysNumeric, 10, 0, " .1500E+21", 0, Dbl(1.5e20), nullptr},
    {"F(8,2) blank", PhysFloat, 8, 2, "        ", ErrFieldBlank, Dbl(0), nullptr},
    {"F(5,0) overflowed", PhysFloat, 5, 0, "*****", ErrFieldBlank, Dbl(0), nullptr},
    {"logical T", PhysLogical, 1, 0, "T", 0, Bool(1), nullptr},
    {"logical t", PhysLogical, 1, 0, "t", 0, Bool(1), "T"},
    {"logical Y", PhysLogical, 1, 0, "Y", 0, Bool(1), "T"},
    {"logical y", PhysLogical, 1, 0, "y", 0, Bool(1), "T"},
    {"logical F", PhysLogical, 1, 0, "F", 0, Bool(0), nullptr},
    {"logical N", PhysLogical, 1, 0, "N", 0, Bool(0), "F"},
    {"logical ?", PhysLogical, 1, 0, "?", 0, Bool(0), "F"},
    {"logical blank", PhysLogical, 1, 0, " ", ErrFieldBlank, Bool(0), nullptr},
    {"date", PhysDate, 8, 0, "19940215", 0, Date(1994, 2, 15), nullptr},
    {"date of year 5", PhysDate, 8, 0, "00050101", 0, Date(5, 1, 1), nullptr},
    {"date with blank second digits", PhysDate, 8, 0, "19941 3 ", 0, Date(1994, 1, 3), "19940103"},
    {"date with blank first digits", PhysDate, 8, 0, "1994 1 3", 0, Date(1994, 1, 3), "19940103"},
    {"date blank", PhysDate, 8, 0, "        ", ErrFieldBlank, Date(0, 0, 0), nullptr},
    {"date month 13", PhysDate, 8, 0, "19941315", ErrValueDoesNotFit, {}, nullptr},
    {"date 30 February", PhysDate, 8, 0, "19940230", ErrValueDoesNotFit, {}, nullptr},
    {"date 29 February of a common year", PhysDate, 8, 0, "19000229", ErrValueDoesNotFit, {}, nullptr},
    {"date with letters", PhysDate, 8, 0, "1994AB15", ErrValueDoesNotFit, {}, nullptr},
    {"date with a slash", PhysDate, 8, 0, "1994/215", ErrValueDoesNotFit, {}, nullptr},
    {"date day 0", PhysDate, 8, 0, "19940200", ErrValueDoesNotFit, {}, nullptr},
    {"raw bytes", PhysBytes, 3, 0, "a\x01z", 0, Txt("a\x01z"), nullptr},
    {"raw bytes blank", PhysBytes, 2, 0, "  ", ErrFieldBlank, Txt("  "), nullptr},
};

// The test's own reading of a value from its logical form.
void ExpectValue(const ReadCase& c, const std::vector<uint8_t>& v) {
  switch (c.expected.kind) {
    case Kind::Int:
    case Kind::Bool: {
      int16_t x;
      // Copying the bytes avoids reading an int16_t through a pointer into a byte buffer, which
      // the language's aliasing rules do not allow.
      std::memcpy(&x, v.data(), 2);
      EXPECT_EQ(x, c.expected.number) << c.label;
      break;
    }
    case Kind::Double: {
      double x;
      std::memcpy(&x, v.data(), 8);
      EXPECT_DOUBLE_EQ(x, c.expected.number) << c.label;
      break;
    }
    case Kind::Text:
      // Raw bytes carry no terminator, so the field's width sets the length; the other texts must
      // end in a NUL.
      if (c.type == PhysBytes)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data()), c.width), c.expected.text) << c.label;
      else
        EXPECT_STREQ(reinterpret_cast<const char*>(v.data()), c.expected.text) << c.label;
      break;
    case Kind::Date: {
      int32_t x;
      std::memcpy(&x, v.data(), 4);
      // Year 0 in a row stands for a blank date, whose encoded value is 0.
      const int32_t want = c.expected.y ? EngineEncodeDate(c.expected.m, c.expected.d, c.expected.y) : 0;
      if (c.expected.y) {
        // Without this check, an encoder that failed with 0 would agree with a converter that also
        // delivered 0.
        EXPECT_NE(want, 0) << c.label;
      }
      EXPECT_EQ(x, want) << c.label;
      break;
    }
    case Kind::None: break;
  }
}

// Takes each image through get, compares the value, then stores it with put and compares the image
// again.
TEST(Convert, LogicalValuesReadAndWrittenBack) {
  for (const ReadCase& c : kReads) {
    const FieldDesc f = Physical(c.type, c.width, c.decimals);
    const FieldFunctions fn = FunctionsOf(f);
    // The filler makes a value that was not written differ from a true zero. 64 bytes are far more
    // than the widest row here, 10 characters, needs.
    std::vector<uint8_t> value(64, 0xEE);
    EXPECT_EQ(fn.logical.get(reinterpret_cast<const uint8_t*>(c.image), value.data(), c.width, c.decimals), c.result)
        << c.label;
    // Without a destination only the blank test is made.
    EXPECT_EQ(fn.logical.get(reinterpret_cast<const uint8_t*>(c.image), nullptr, c.width, c.decimals), c.result)
        << c.label;
    // A refused image promises nothing about the destination, so its contents are not examined.
    if (c.result == ErrValueDoesNotFit) continue;
    ExpectValue(c, value);
    // Blank rows stop here because their value would not come back as blanks: a blank N(4,0) reads
    // as 0, and 0 is stored as "   0".
    if (c.result != 0) continue;
    std::vector<uint8_t> field(c.width, '#');
    EXPECT_EQ(fn.logical.put(value.data(), field.data(), c.width, c.decimals), 0) << c.label;
    // Some images change on the way: 't', 'Y' and 'y' all read as 1, and 1 is stored as 'T'.
    EXPECT_EQ(std::string(field.begin(), field.end()), c.writtenBack ? c.writtenBack : c.image) << c.label;
  }
}

// The raw pair copies without judging the contents, so "19941315" and "****", which the logical
// pair refuses or calls blank, pass through whole.
TEST(Convert, RawBytesReadAndWrittenBackUnchanged) {
  for (const ReadCase& c : kReads) {
    const FieldFunctions fn = FunctionsOf(Physical(c.type, c.width, c.decimals));
    std::vector<uint8_t> value(c.width + 1, 0);
    const Result r = fn.physical.get(reinterpret_cast<const uint8_t*>(c.image), value.data(), c.width, c.decimals);
    // Only an image made up wholly of blanks counts as blank here; "12  " does not, although the
    // logical reading says so.
    const bool blank = std::string(c.image).find_first_not_of(' ') == std::string::npos;
    EXPECT_EQ(r, blank ? ErrFieldBlank : 0) << c.label;
    EXPECT_EQ(std::memcmp(value.data(), c.image, c.width), 0) << c.label;
    std::vector<uint8_t> field(c.width, '#');
    EXPECT_EQ(fn.physical.put(value.data(), field.data(), c.width, c.decimals), 0) << c.label;
    EXPECT_EQ(std::memcmp(field.data(), c.image, c.width), 0) << c.label;
  }
}

// A null source means "store blank" and succeeds in both pairs. This holds for memo fields too,
// although their logical put refuses a real value.
TEST(Convert, NullSourceStoresTheBlankForm) {
  const struct {
    uint16_t type, width, decimals;
  } kTypes[] = {{PhysCharacter, 5, 0}, {PhysNumeric, 4, 0}, {PhysNumeric, 8, 2}, {PhysLogical, 1, 0},
                {PhysDate, 8, 0},      {PhysMemo, 10, 0},   {PhysBytes, 3, 0}};
  for (const auto& t : kTypes) {
    const FieldFunctions fn = FunctionsOf(Physical(t.type, t.width, t.decimals));
    for (const FieldConverter& conv : {fn.logical, fn.physical}) {
      std::vector<uint8_t> field(t.width, '#');
      EXPECT_EQ(conv.put(nullptr, field.data(), t.width, t.decimals), 0) << t.type;
      EXPECT_EQ(std::string(field.begin(), field.end()), std::string(t.width, ' ')) << t.type;
    }
  }
}

TEST(Convert, TextIsCutOrPaddedToTheWidth) {
  uint8_t field[5];
  CharPut("abcdefg", field, 5, 0);
  EXPECT_EQ(std::string(field, field + 5), "abcde");
  CharPut("x", field, 5, 0);
  EXPECT_EQ(std::string(field, field + 5), "x    ");
  // Reading delivers the width plus a terminator, so 5 characters need 6 bytes. The filler shows
  // that all of them are written.
  char out[6];
  std::memset(out, 'Z', sizeof out);
  EXPECT_EQ(CharGet(field, out, 5, 0), 0);
  EXPECT_EQ(std::string(out, 6), std::string("x\0\0\0\0\0", 6));  // trailing blanks become NULs
}

// The sign takes a place: -999 fills a width of 4, while -1000 needs 5. The caller gets an error
// and the field gets stars, which later read as blank. The magnitude of -32768 does not fit
// int16_t, so it tests the negation as well.
TEST(Convert, IntegersThatDoNotFitFillTheFieldWithStars) {
  const struct {
    uint16_t width;
    int16_t value;
    const char* image;
    Result result;
  } kCases[] = {
      {3, 1234, "***", ErrValueDoesNotFit},    {4, 1234, "1234", 0}, {4, -999, "-999", 0},
      {4, -1000, "****", ErrValueDoesNotFit},  {4, 7, "   7", 0},    {2, 0, " 0", 0},
      {4, -32768, "****", ErrValueDoesNotFit},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> field(c.width, '#');
    EXPECT_EQ(IntPut(&c.value, field.data(), c.width, 0), c.result) << c.value;
    EXPECT_EQ(std::string(field.begin(), field.end()), c.image) << c.value;
  }
}

TEST(Convert, LogicalWritesTOrF) {
  const struct {
    int16_t value;
    char stored;
  } kCases[] = {{1, 'T'}, {0, 'F'}, {5, 'T'}, {-1, 'T'}};
  // Every value other than zero counts as true, not just 1, so 5 and -1 are stored as 'T'.
  for (const auto& c : kCases) {
    uint8_t field = '#';
    EXPECT_EQ(BoolPut(&c.value, &field, 1, 0), 0);
    EXPECT_EQ(field, c.stored) << c.value;
  }
}

TEST(Convert, DatesOutsideFourDigitYearsAreRefused) {
  uint8_t field[8];
  // The smallest 32-bit value stands for an open end and is stored as "99999999", which is not a
  // calendar date but is accepted all the same.
  const int32_t openEnd = static_cast<int32_t>(0x80000000u);
  EXPECT_EQ(DatePut(&openEnd, field, 8, 0), 0);
  EXPECT_EQ(std::string(field, field + 8), "99999999");
  const int32_t late = EngineEncodeDate(1, 1, 10000);
  // The encoder accepts the year 10000, so the refusal that follows is DatePut's own.
  ASSERT_NE(late, 0);
  std::memset(field, '#', 8);
  EXPECT_EQ(DatePut(&late, field, 8, 0), ErrValueDoesNotFit);
  // A refused date leaves blanks, not the filler and not stars as for integers, so the field is
  // overwritten even though an error is returned.
  EXPECT_EQ(std::string(field, field + 8), "        ");
  const int32_t last = EngineEncodeDate(12, 31, 9999);
  EXPECT_EQ(DatePut(&last, field, 8, 0), 0);
  EXPECT_EQ(std::string(field, field + 8), "99991231");
}

TEST(Convert, LockFieldReadsItsPartsAndCannotBeWritten) {
  // change count 258, 13:45:30, 15 February 1994, user "ALICE"
  std::string image("\x02\x01\x0D\x2D\x1E\x5E\x02\x0F", 8);
  // The first two bytes hold the count with the low byte first: 0x02 + 0x01 * 256 = 258. Then come
  // hour, minute and second (13, 45, 30), and the year counted from 1900 (0x5E = 94), month and
  // day.
  image += "ALICE           ";  // a 24-byte field: 16 name bytes, 12 of them delivered
  LockInfoValue info;
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(LockGet(reinterpret_cast<const uint8_t*>(image.data()), &info, 24, 0), 0);
  // The value layout is packed: its members are read by value (+), not bound by reference.
  EXPECT_EQ(+info.changeCount, 258);
  // The encoder takes seconds and milliseconds as one number, so 30 seconds are passed as 30000.
  EXPECT_EQ(+info.time, EngineEncodeTime(13, 45, 30000));
  EXPECT_EQ(+info.date, EngineEncodeDate(2, 15, 1994));
  EXPECT_STREQ(info.userName, "ALICE");

  // All 16 name bytes are in use here, so the cut after 12 shows, and the terminator has to be
  // added rather than found among trailing blanks.
  std::string longName = image.substr(0, 8) + "ABCDEFGHIJKLMNOP";
  EXPECT_EQ(LockGet(reinterpret_cast<const uint8_t*>(longName.data()), &info, 24, 0), 0);
  EXPECT_STREQ(info.userName, "ABCDEFGHIJKL");
  // A width of 8 covers only the count, time and date. The name must come out empty even though
  // name bytes follow in the buffer and info still holds the previous name.
  EXPECT_EQ(LockGet(reinterpret_cast<const uint8_t*>(image.data()), &info, 8, 0), 0);
  EXPECT_STREQ(info.userName, "");

  const std::string blank(24, ' ');
  EXPECT_EQ(LockGet(reinterpret_cast<const uint8_t*>(blank.data()), &info, 24, 0), ErrFieldBlank);
  uint8_t field[24];
  std::memcpy(field, blank.data(), 24);
  EXPECT_EQ(LockPut(&info, field, 24, 0), ErrInvalidState);
  // Unlike the other types, a null source does not blank this field; both calls are refused and
  // the bytes stay as they were.
  EXPECT_EQ(LockPut(nullptr, field, 24, 0), ErrInvalidState);
  EXPECT_EQ(std::string(field, field + 24), blank);
}

// The field holds only a reference to the data, so asking for the value is an error. With a null
// destination the same get still tells whether a reference is there: 0 for "        12",
// ErrFieldBlank for blanks.
TEST(Convert, BlobValuesDoNotTravelAsFieldValues) {
  const std::string ref = "        12";
  const std::string none(10, ' ');
  char value[16];
  for (uint16_t type : {PhysMemo, PhysOle, PhysBinary}) {
    const FieldFunctions fn = FunctionsOf(Physical(type, 10, 0));
    EXPECT_EQ(fn.logical.get(reinterpret_cast<const uint8_t*>(ref.data()), value, 10, 0), ErrInvalidState);
    EXPECT_EQ(fn.logical.get(reinterpret_cast<const uint8_t*>(ref.data()), nullptr, 10, 0), 0);
    EXPECT_EQ(fn.logical.get(reinterpret_cast<const uint8_t*>(none.data()), nullptr, 10, 0), ErrFieldBlank);
    uint8_t field[10];
    std::memcpy(field, ref.data(), 10);
    EXPECT_EQ(fn.logical.put("x", field, 10, 0), ErrInvalidState);
    // The refused put must not touch the field, or the reference to the stored data would be lost.
    EXPECT_EQ(std::string(field, field + 10), ref);
  }
}

// The first argument picks the direction, 0 for get and 1 for put. The routine comes back as an
// untyped pointer, so the caller must cast it to the type for the direction it asked for.
TEST(Convert, SlotTenHandsOutTheRoutineForTheDirection) {
  const struct {
    uint16_t type, width, decimals;
    FieldGetProc get;
    FieldPutProc put;
  } kCases[] = {
      {PhysCharacter, 10, 0, CharGet, CharPut}, {PhysNumeric, 4, 0, IntGet, IntPut},
      {PhysNumeric, 5, 0, FloatGet, FloatPut},  {PhysFloat, 4, 1, FloatGet, FloatPut},
      {PhysMemo, 10, 0, BlobGet, BlobPut},      {PhysLogical, 1, 0, BoolGet, BoolPut},
      {PhysDate, 8, 0, DateGet, DatePut},       {PhysLockInfo, 24, 0, LockGet, LockPut},
      {PhysOle, 10, 0, BlobGet, BlobPut},       {PhysBinary, 10, 0, BlobGet, BlobPut},
      {PhysBytes, 7, 0, BytesGet, BytesPut},
  };
  for (const auto& c : kCases) {
    void* routine = nullptr;
    EXPECT_EQ(SelectConverter(0, Physical(c.type, c.width, c.decimals), &routine), 0);
    EXPECT_EQ(routine, reinterpret_cast<void*>(c.get)) << c.type;
    EXPECT_EQ(SelectConverter(1, Physical(c.type, c.width, c.decimals), &routine), 0);
    EXPECT_EQ(routine, reinterpret_cast<void*>(c.put)) << c.type;
  }
  void* routine = nullptr;
  // Both numeric types are refused at width 21, with or without decimals, so the limit does not
  // depend on how the number would be read.
  EXPECT_EQ(SelectConverter(0, Physical(PhysNumeric, 21, 0), &routine), ErrFieldTooWide);
  EXPECT_EQ(SelectConverter(0, Physical(PhysFloat, 21, 2), &routine), ErrFieldTooWide);
  // Type codes that no converter serves give an error of their own, apart from the one for width.
  EXPECT_EQ(SelectConverter(0, Physical(0x200, 1, 0), &routine), ErrUnknownPhysicalType);
  EXPECT_EQ(SelectConverter(0, Physical(0x20B, 1, 0), &routine), ErrUnknownPhysicalType);
}

TEST(Convert, NarrowFieldsAreReadWithinTheirBytes) {
  // Widths no valid table has; the bytes past the field are guard bytes the sanitizer watches.
  std::vector<uint8_t> none;
  // A vector without elements may hand out a null pointer, so with width 0 the routines must
  // answer before they read a byte.
  int16_t i = 5;
  double d = 5;
  EXPECT_EQ(IntGet(none.data(), &i, 0, 0), ErrFieldBlank);
  EXPECT_EQ(FloatGet(none.data(), &d, 0, 0), ErrFieldBlank);
  // The vector holds exactly three bytes, so a routine that assumed the usual 8 of a date or a
  // lock image would read beyond it.
  std::vector<uint8_t> three = {'1', '9', '9'};
  int32_t date = 1;
  EXPECT_EQ(DateGet(three.data(), &date, 3, 0), ErrValueDoesNotFit);
  LockInfoValue info;
  // Three bytes cannot hold the count, time and date, and this gives the same answer as an unused
  // lock field; for the date above, the same bytes are an error.
  EXPECT_EQ(LockGet(three.data(), &info, 3, 0), ErrFieldBlank);
}

}  // namespace
