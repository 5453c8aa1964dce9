// Writing doubles into NUMERIC and FLOAT fields: the fixed form, fewer decimals when the width
// is short, the exponent form, and stars when nothing fits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fields/field_convert.h"

namespace {

struct FormatCase {
  uint16_t width, decimals;
  double value;
  const char* image;
  Result result;
};

const FormatCase kFormats[] = {
    {8, 2, 3.14159, "    3.14", 0},
    {8, 2, 123456.789, "123456.8", 0},  // only one decimal fits
    {8, 2, 7654321.25, " 7654321", 0},  // no room for decimals
    {8, 2, -3.14159, "   -3.14", 0},
    {8, 2, 0, "    0.00", 0},
    {5, 0, 0, "    0", 0},
    {3, 2, 0, "0.0", 0},  // the zero with both decimals would not fit
    {8, 2, 0.5, "    0.50", 0},
    {8, 2, 0.05, "    0.05", 0},
    {8, 3, -0.004, "  -0.004", 0},
    {8, 2, 0.001, " .100E-2", 0},  // rounds to zero at two decimals
    {10, 0, 1.5e20, " .1500E+21", 0},
    {10, 0, -1.5e20, "-.1500E+21", 0},
    {5, 0, 1.5e20, "*****", ErrValueDoesNotFit},
    {5, 0, 12345, "12345", 0},
    {5, 0, 123456, "*****", ErrValueDoesNotFit},  // the exponent form needs 6 or more
    {7, 0, 123456789, " .12E+9", 0},
    {4, 1, 1.5, " 1.5", 0},
    {4, 1, 99.96, " 100", 0},  // rounding at one decimal carries into a new digit
    {5, 0, -0.3, "    0", 0},  // rounds to zero: no sign
    {1, 0, -5, "*", ErrValueDoesNotFit},
    {20, 18, 1.0 / 3, "0.333333333333333315", 0},
    {6, 255, 2.5, "2.5000", 0},  // decimals from the file beyond the width
    {8, 2, std::numeric_limits<double>::quiet_NaN(), "********", ErrValueDoesNotFit},
    {8, 2, std::numeric_limits<double>::infinity(), "********", ErrValueDoesNotFit},
};

TEST(NumberFormat, Table) {
  for (const FormatCase& c : kFormats) {
    std::vector<uint8_t> field(c.width, '#');
    EXPECT_EQ(FloatPut(&c.value, field.data(), c.width, c.decimals), c.result) << c.value;
    EXPECT_EQ(std::string(field.begin(), field.end()), c.image) << c.width << "," << c.decimals << " " << c.value;
  }
}

// Whatever is written reads back as the value to within the precision the width left.
TEST(NumberFormat, WrittenValuesReadBackClose) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> exponent(-12, 24);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  const struct { uint16_t width, decimals; } kShapes[] = {{20, 4}, {10, 0}, {10, 2}, {12, 5}, {8, 2}, {15, 0}};
  for (int n = 0; n < 5000; ++n) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    for (const auto& s : kShapes) {
      std::vector<uint8_t> field(s.width, '#');
      const Result r = FloatPut(&v, field.data(), s.width, s.decimals);
      const std::string image(field.begin(), field.end());
      ASSERT_EQ(image.size(), s.width);
      if (r == ErrValueDoesNotFit) {
        EXPECT_EQ(image, std::string(s.width, '*'));
        continue;
      }
      ASSERT_EQ(r, 0) << v;
      EXPECT_NE(image.back(), ' ') << image;  // right-aligned
      double back = 0;
      ASSERT_EQ(FloatGet(field.data(), &back, s.width, s.decimals), 0) << image;
      // The exponent form keeps w - 6 significant digits here (exponents of at most two
      // digits); the fixed form at least as many, or half a unit of the last decimal.
      const double tolerance = std::max(std::fabs(v) * std::pow(10.0, 7 - s.width), 0.5 * std::pow(10.0, -s.decimals)) +
                               std::fabs(v) * 1e-14;
      EXPECT_LE(std::fabs(back - v), tolerance) << v << " -> '" << image << "'";
    }
  }
}

}  // namespace
