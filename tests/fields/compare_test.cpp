// The field comparisons: tables of images per routine, and the bytewise shortcut of the number
// comparisons checked against a comparison of the values on random pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fields/field_compare.h"
#include "fields/field_convert.h"

namespace {

// Each image in its own exactly sized block, so that reading past one is caught.
int16_t Compare(FieldCompareProc proc, const std::string& a, const std::string& b, uint16_t length) {
  std::vector<uint8_t> x(a.begin(), a.end());
  std::vector<uint8_t> y(b.begin(), b.end());
  return proc(0, 0, x.data(), y.data(), length);
}
int16_t Compare(FieldCompareProc proc, const std::string& a, const std::string& b) {
  EXPECT_EQ(a.size(), b.size());
  return Compare(proc, a, b, static_cast<uint16_t>(a.size()));
}

struct CompareCase {
  const char* a;
  const char* b;
  int16_t key;
  int16_t filter;
};

TEST(Compare, Float) {
  const CompareCase kCases[] = {
      {"      ", "     0", -1, 0},  // a blank sorts just below zero in keys and equals it in filters
      {"     0", "      ", 1, 0},     {"      ", "    -1", 1, 1},  // and above every negative number
      {"    -1", "      ", -1, -1},   {"      ", "     1", -1, -1},
      {"******", "    -5", 1, 1},                                    // a value that did not fit counts as blank
      {"******", "      ", 0, 0},     {"******", "    12", -1, -1},  // whatever its bytes, a blank stays below zero
      {"******", "  12.5", -1, -1},   {"12    ", "     5", -1, -1},  // left-aligned: blank, as the field reads
      {"12    ", "     0", -1, 0},    {"    10", "     9", 1, 1},
      {"  1.50", "   1.5", 0, 0},  // different layouts compare by value
      {"  -2.5", "  -1.5", -1, -1},   {"  -1.5", "  -2.5", 1, 1},
      {"  -0.5", "   0.5", -1, -1},   {" .15E+1", "    1.5", 0, 0},
      {" .15E+1", "    1.6", -1, -1}, {"-.15E+1", "   -1.4", -1, -1},
      {"    +2", "     1", 1, 1},  // '+' counts as a blank
  };
  for (const CompareCase& c : kCases) {
    EXPECT_EQ(Compare(FLOATCOMPARE, c.a, c.b), c.key) << "'" << c.a << "' '" << c.b << "'";
    EXPECT_EQ(Compare(FILTFLOATCOMPARE, c.a, c.b), c.filter) << "'" << c.a << "' '" << c.b << "'";
  }
  EXPECT_EQ(FLOATCOMPARE(0, 0, nullptr, nullptr, 0), 0);
}

TEST(Compare, IntegerText) {
  const CompareCase kCases[] = {
      {"  12", " 123", -1, -1}, {" 123", "  12", 1, 1},   {"  12", "  13", -1, -1}, {"   0", "  12", -1, -1},
      {" -12", "-123", 1, 1},   {"-123", " -12", -1, -1}, {" -12", " -13", 1, 1},   {"  -5", "   3", -1, -1},
      {"   3", "  -5", 1, 1},   {"  -5", "  -5", 0, 0},   {"    ", "   0", -1, 0},  // blanks go to the float comparison
                                                                                    // of the variant
      {"    ", "  -1", 1, 1},   {"****", "   0", -1, 0},  {"****", "  12", -1, -1},
  };
  for (const CompareCase& c : kCases) {
    EXPECT_EQ(Compare(IntegerTextCompare, c.a, c.b), c.key) << "'" << c.a << "' '" << c.b << "'";
    EXPECT_EQ(Compare(IntegerTextFilterCompare, c.a, c.b), c.filter) << "'" << c.a << "' '" << c.b << "'";
  }
}

TEST(Compare, IntegerTextLeadingZeroStaysWithinTheImages) {
  // b's sign stands two places further right than a's: its magnitude is two bytes shorter, and
  // the comparison over a's magnitude reads b's missing tail as blanks.
  EXPECT_EQ(Compare(IntegerTextCompare, "-012", "  -5"), 1);
  EXPECT_EQ(Compare(IntegerTextCompare, "  -5", "-012"), -1);
  EXPECT_EQ(Compare(IntegerTextCompare, " -05", " -12"), 1);
}

TEST(Compare, Logical) {
  const CompareCase kCases[] = {
      {"T", "y", 0, 0}, {"t", "Y", 0, 0}, {"F", "n", 0, 0},   {"f", "N", 0, 0},   {" ", " ", 0, 0},
      {"?", "?", 0, 0}, {"T", "F", 1, 1}, {"F", "T", -1, -1}, {"?", "T", -1, -1}, {" ", "F", -1, -1},
  };
  for (const CompareCase& c : kCases) EXPECT_EQ(Compare(LogicalCompare, c.a, c.b), c.key) << c.a << c.b;
}

TEST(Compare, DateFilter) {
  const CompareCase kCases[] = {
      {"19940215", "19940216", -1, -1}, {"19940216", "19940215", 1, 1},
      {"99999999", "19940215", 1, 1},                                    // no date sorts last
      {"19940215", "99999999", -1, -1}, {"99999999", "        ", 0, 0},  // both count as no date
      {"        ", "99999999", 0, 0},   {"99999999", "99999999", 0, 0},
      {"        ", "19940215", -1, -1},  // without the open-end text, blanks compare as bytes
  };
  for (const CompareCase& c : kCases) {
    EXPECT_EQ(Compare(DateFilterCompare, c.a, c.b), c.filter) << c.a << " " << c.b;
    // Length 0: the NUL-terminated texts.
    std::string a = std::string(c.a) + '\0';
    std::string b = std::string(c.b) + '\0';
    EXPECT_EQ(Compare(DateFilterCompare, a, b, 0), c.filter) << c.a << " " << c.b;
  }
}

TEST(Compare, FilterVariants) {
  EXPECT_EQ(FilterVariant(FLOATCOMPARE), FILTFLOATCOMPARE);
  EXPECT_EQ(FilterVariant(IntegerTextCompare), IntegerTextFilterCompare);
  EXPECT_EQ(FilterVariant(LogicalCompare), LogicalCompare);
}

int16_t Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// The images a field holds, compared by the routines and by their values. Magnitudes run from
// values that round away at the field's decimals to a few digits more than the width holds, so
// that every form (fixed, exponent, stars) turns up for each shape without most draws landing
// in stars for narrow fields.
void CheckRandomPairs(uint16_t width, uint16_t decimals, std::mt19937_64& rng, int* bytewise) {
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> exponent(-4, width + 2);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> small(-50, 50);
  auto draw = [&]() -> double {
    switch (kind(rng)) {
      case 0: return small(rng);
      case 1: return small(rng) / 4.0;
      default: return mantissa(rng) * std::pow(10.0, exponent(rng));
    }
  };
  for (int n = 0; n < 4000; ++n) {
    const double values[2] = {draw(), draw()};
    std::vector<uint8_t> images[2];
    double parsed[2];
    bool usable = true;
    for (int k = 0; k < 2; ++k) {
      images[k].assign(width, '#');
      if (FloatPut(&values[k], images[k].data(), width, decimals) != 0 ||
          FloatGet(images[k].data(), &parsed[k], width, decimals) != 0)
        usable = false;
    }
    if (!usable) continue;
    const std::string a(images[0].begin(), images[0].end());
    const std::string b(images[1].begin(), images[1].end());
    const bool sameLayout = a.find_first_of("-Ee") == std::string::npos &&
                            b.find_first_of("-Ee") == std::string::npos && a.find('.') == b.find('.');
    if (sameLayout) ++*bytewise;
    const int16_t want = Sign(parsed[0] - parsed[1]);
    EXPECT_EQ(FLOATCOMPARE(0, 0, images[0].data(), images[1].data(), width), want) << "'" << a << "' '" << b << "'";
    EXPECT_EQ(FILTFLOATCOMPARE(0, 0, images[0].data(), images[1].data(), width), want) << "'" << a << "' '" << b << "'";
  }
}

TEST(Compare, FloatShortcutAgreesWithTheValues) {
  std::mt19937_64 rng(11);
  const struct { uint16_t width, decimals; } kShapes[] = {{8, 2}, {10, 0}, {12, 4}, {6, 0}, {20, 4}, {5, 1}};
  for (const auto& s : kShapes) {
    int bytewise = 0;
    CheckRandomPairs(s.width, s.decimals, rng, &bytewise);
    EXPECT_GT(bytewise, 400) << "the shortcut was hardly exercised for " << s.width << "," << s.decimals;
  }
}

TEST(Compare, IntegerTextAgreesWithTheValues) {
  std::mt19937_64 rng(5);
  for (uint16_t width : {1, 2, 3, 4}) {
    const int high = width == 1 ? 9 : width == 2 ? 99 : width == 3 ? 999 : 9999;
    const int low = width == 1 ? 0 : -(high / 10);
    std::uniform_int_distribution<int> value(low, high);
    for (int n = 0; n < 4000; ++n) {
      const int16_t v[2] = {static_cast<int16_t>(value(rng)), static_cast<int16_t>(value(rng))};
      std::vector<uint8_t> images[2];
      for (int k = 0; k < 2; ++k) {
        images[k].assign(width, '#');
        ASSERT_EQ(IntPut(&v[k], images[k].data(), width, 0), 0) << v[k];
      }
      const int16_t want = Sign(double(v[0]) - v[1]);
      EXPECT_EQ(IntegerTextCompare(0, 0, images[0].data(), images[1].data(), width), want) << v[0] << " " << v[1];
      EXPECT_EQ(IntegerTextFilterCompare(0, 0, images[0].data(), images[1].data(), width), want);
    }
  }
}

}  // namespace
