#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lgx01.h"
#include "open_driver.h"

namespace {

struct Shipped {
  const char* name;
  uint16_t codePage;
};
constexpr Shipped kShipped[] = {{lgxtest::kDefault, 437}, {lgxtest::kOem850, 850}, {lgxtest::kAnsi, 1252}};

TEST(Lgx01Handles, EachDriverOpensByNameIgnoringCaseAndById) {
  std::set<uint16_t> ids;
  for (const Shipped& s : kShipped) {
    std::string lower(s.name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    uint32_t h = 0;
    ASSERT_EQ(Lgx01Open(lower.c_str(), &h), 0) << lower;
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(Lgx01Name(h), s.name);
    EXPECT_LE(std::strlen(Lgx01Name(h)), 31u);
    EXPECT_EQ(Lgx01CodePage(h), s.codePage);
    const uint16_t id = Lgx01Id(h);
    EXPECT_TRUE(id >= 5 && id <= 99 && id != 50) << s.name << " has id " << id;
    ids.insert(id);

    uint32_t byId = 0;
    ASSERT_EQ(Lgx01OpenById(id, &byId), 0);
    EXPECT_NE(byId, h);
    EXPECT_STREQ(Lgx01Name(byId), s.name);
    EXPECT_EQ(Lgx01Close(byId), 0);
    EXPECT_EQ(Lgx01Close(h), 0);
  }
  EXPECT_EQ(ids.size(), std::size(kShipped));
}

TEST(Lgx01Handles, UnknownNamesAndForeignIdsAreRefused) {
  for (const char* name : {"", "VL437US", "VL437US00", "ascii", "NOSUCHLD"}) {
    uint32_t h = 77;
    EXPECT_EQ(Lgx01Open(name, &h), 0x273B) << name;
    EXPECT_EQ(h, 0u);
  }
  uint32_t h = 77;
  EXPECT_EQ(Lgx01Open(nullptr, &h), 0x273B);
  EXPECT_EQ(Lgx01Open(lgxtest::kDefault, nullptr), 0x273B);
  std::vector<uint16_t> foreign = {0, 1, 2, 3, 4, 50, 255, 256, 0xFFFF};
  for (uint16_t id = 100; id <= 254; ++id) foreign.push_back(id);
  for (uint16_t id : foreign) {
    h = 77;
    EXPECT_EQ(Lgx01OpenById(id, &h), 0x273B) << id;
    EXPECT_EQ(h, 0u);
  }
}

TEST(Lgx01Handles, OpensOfOneDriverAreClosedSeparately) {
  uint32_t first = 0, second = 0;
  ASSERT_EQ(Lgx01Open(lgxtest::kOem850, &first), 0);
  ASSERT_EQ(Lgx01Open(lgxtest::kOem850, &second), 0);
  ASSERT_NE(first, second);
  EXPECT_EQ(Lgx01Close(first), 0);
  EXPECT_EQ(Lgx01Name(first), nullptr);
  EXPECT_STREQ(Lgx01Name(second), lgxtest::kOem850);
  EXPECT_EQ(lgx01::ToUpper(second, 'a'), 'A');
  EXPECT_NE(Lgx01Close(first), 0) << "a second close of the same handle";

  // The slot freed by the first close is reused under a different handle.
  uint32_t third = 0;
  ASSERT_EQ(Lgx01Open(lgxtest::kAnsi, &third), 0);
  EXPECT_NE(third, first);
  EXPECT_EQ(Lgx01Name(first), nullptr);
  EXPECT_EQ(Lgx01Close(third), 0);
  EXPECT_EQ(Lgx01Close(second), 0);
}

TEST(Lgx01Handles, ManyOpenHandlesAreDistinct) {
  std::set<uint32_t> handles;
  for (int i = 0; i < 2000; ++i) {
    uint32_t h = 0;
    ASSERT_EQ(Lgx01Open(kShipped[i % 3].name, &h), 0);
    EXPECT_TRUE(handles.insert(h).second);
  }
  for (uint32_t h : handles) EXPECT_EQ(Lgx01Close(h), 0);
}

TEST(Lgx01Handles, ThreadsOpenAndCloseWithoutSharingHandles) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &failures] {
      const Shipped& s = kShipped[t % 3];
      for (int i = 0; i < 3000; ++i) {
        uint32_t h = 0;
        if (Lgx01Open(s.name, &h) != 0 || Lgx01CodePage(h) != s.codePage) ++failures[t];
        if (Lgx01Close(h) != 0 || Lgx01Name(h) != nullptr) ++failures[t];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Lgx01Handles, BadHandlesAnswerNothing) {
  uint32_t closed = 0;
  ASSERT_EQ(Lgx01Open(lgxtest::kAnsi, &closed), 0);
  ASSERT_EQ(Lgx01Close(closed), 0);
  for (uint32_t bad : {0u, 0xFFFFFFFFu, 0x0000FFFFu, 0x12340001u, closed}) {
    EXPECT_NE(Lgx01Close(bad), 0);
    EXPECT_EQ(Lgx01Name(bad), nullptr);
    EXPECT_EQ(Lgx01Id(bad), 0);
    EXPECT_EQ(Lgx01CodePage(bad), 0);
    EXPECT_EQ(Lgx01IsDigit(bad, '1'), 0);
    EXPECT_EQ(lgx01::IsLetter(bad, 'A'), 0);
    EXPECT_EQ(lgx01::IsLetterOrDigit(bad, 'A'), 0);
    EXPECT_EQ(lgx01::IsLower(bad, 'a'), 0);
    EXPECT_EQ(lgx01::IsUpper(bad, 'A'), 0);
    EXPECT_EQ(lgx01::ToUpper(bad, 'a'), 0);
    EXPECT_EQ(lgx01::ToLower(bad, 'A'), 0);
    EXPECT_EQ(lgx01::SoundClass(bad, 'B'), 0);
    char text[] = "Abc";
    lgx01::UpperText(bad, text);
    lgx01::LowerText(bad, text);
    lgx01::OemToAnsi(bad, text);
    EXPECT_STREQ(text, "Abc");
    const uint8_t a[] = "a", b[] = "b";
    EXPECT_EQ(lgx01::CompareFolded(bad, a, b, 1), 0);
    EXPECT_EQ(lgx01::CompareKeys(bad, a, b, 1), 0);
    EXPECT_EQ(lgx01::ComparePrimary(bad, a, b, 1), 0);
    EXPECT_EQ(lgx01::CompareTexts(bad, a, 1, b, 1, true), 0);
  }
}

TEST(Lgx01Handles, NullTextsAreLeftAlone) {
  lgxtest::OpenDriver ld(lgxtest::kDefault);
  lgx01::UpperText(ld.handle(), nullptr);
  lgx01::LowerText(ld.handle(), nullptr);
  lgx01::AnsiToOem(ld.handle(), nullptr);
  EXPECT_EQ(lgx01::CompareKeys(ld.handle(), nullptr, nullptr, 4), 0);
  EXPECT_EQ(lgx01::CompareTexts(ld.handle(), nullptr, 0, nullptr, 0, true), 0);
}

}  // namespace
