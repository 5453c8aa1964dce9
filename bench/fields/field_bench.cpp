// The number comparisons index maintenance runs for every key, with images of one layout (the
// bytewise shortcut) and of mixed layouts (compared by value), and the number converters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "fields/field_compare.h"
#include "fields/field_convert.h"

namespace {

// Draws 1,024 values before each timed loop and cycles through them inside it, so that drawing
// them is not measured. The comparisons also format their text images beforehand, while the
// converter benchmark formats inside the loop because that is part of what it times. The
// generators have fixed seeds, which keeps the input the same from run to run. The float
// benchmarks share this width, which has room for the longest value drawn: -1000000.00 takes 11
// characters.
constexpr uint16_t kWidth = 12;

// Images of N(12,2) values; with mixed layouts some are negative or carry fewer decimals.
std::vector<std::string> Images(bool mixed) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> value(mixed ? -1e6 : 0, 1e6);
  std::uniform_int_distribution<int> decimals(0, 2);
  std::vector<std::string> images(1024);
  for (std::string& image : images) {
    const double v = value(rng);
    image.assign(kWidth, ' ');
    // With two decimals throughout, the decimal points of all images line up; the mixed set picks
    // 0, 1 or 2 decimals for each value.
    FloatPut(&v, reinterpret_cast<uint8_t*>(image.data()), kWidth, mixed ? decimals(rng) : 2);
  }
  return images;
}

void Compare(benchmark::State& state, FieldCompareProc compare, bool mixed) {
  const std::vector<std::string> images = Images(mixed);
  size_t i = 0;
  for (auto _ : state) {
    const auto* a = reinterpret_cast<const uint8_t*>(images[i % images.size()].data());
    // Each image meets its neighbour, and the modulo pairs the last one, 1023, with image 0.
    const auto* b = reinterpret_cast<const uint8_t*>(images[(i + 1) % images.size()].data());
    benchmark::DoNotOptimize(compare(0, 0, a, b, kWidth));
    ++i;
  }
}

BENCHMARK_CAPTURE(Compare, float_same_layout, FLOATCOMPARE, false);
BENCHMARK_CAPTURE(Compare, float_mixed_layouts, FLOATCOMPARE, true);
// Seed 3 gives this the same images as the first capture, so the two timings differ by the
// comparison function alone.
BENCHMARK_CAPTURE(Compare, filter_float_same_layout, FILTFLOATCOMPARE, false);

void IntegerCompare(benchmark::State& state) {
  std::mt19937 rng(4);
  // Both ends of the range, -999 and 9999, fill exactly the 4 characters of the field, and they
  // fit int16_t without loss.
  std::uniform_int_distribution<int> value(-999, 9999);
  std::vector<std::string> images(1024);
  for (std::string& image : images) {
    const auto v = static_cast<int16_t>(value(rng));
    image.assign(4, ' ');
    IntPut(&v, reinterpret_cast<uint8_t*>(image.data()), 4, 0);
  }
  size_t i = 0;
  for (auto _ : state) {
    const auto* a = reinterpret_cast<const uint8_t*>(images[i % images.size()].data());
    const auto* b = reinterpret_cast<const uint8_t*>(images[(i + 1) % images.size()].data());
    benchmark::DoNotOptimize(IntegerTextCompare(0, 0, a, b, 4));
    ++i;
  }
}
BENCHMARK(IntegerCompare);

void FloatPutGet(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  std::vector<double> values(1024);
  for (double& v : values) v = value(rng);
  uint8_t field[kWidth];
  size_t i = 0;
  for (auto _ : state) {
    FloatPut(&values[i++ % values.size()], field, kWidth, 2);
    double back;
    // One iteration covers both directions: it reads back the bytes just written, with the same
    // width and decimals.
    benchmark::DoNotOptimize(FloatGet(field, &back, kWidth, 2));
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(FloatPutGet);

}  // namespace
