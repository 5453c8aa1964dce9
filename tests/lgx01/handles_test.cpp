/*
 * Checks how the driver library hands out, looks up and withdraws handles, and what its calls
 * answer for a handle that is not open. The tests take drivers from the shipped list or by fixed
 * name, open them through Lgx01Open or Lgx01OpenById, query the handle and close it. Opening a
 * driver that is already open gives another handle, so each successful open needs its own close. A
 * refused open reports 0x273B and sets the caller's handle to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lgx01.h"
#include "open_driver.h"

namespace {

// The id bytes other xBase programs write for a single-byte code page, with the code page they
// read the table's text in: every one has a driver of ours, and no other id does.
const std::map<uint16_t, uint16_t> kIdsOfOtherPrograms = {
    {0x08, 865}, {0x09, 437}, {0x0A, 850}, {0x0B, 437}, {0x0D, 437},  {0x0E, 850},  {0x0F, 437},  {0x10, 850},
    {0x11, 437}, {0x12, 850}, {0x14, 850}, {0x15, 437}, {0x16, 850},  {0x17, 865},  {0x18, 437},  {0x19, 437},
    {0x1A, 850}, {0x1B, 437}, {0x1C, 863}, {0x1D, 850}, {0x1F, 852},  {0x22, 852},  {0x23, 852},  {0x24, 860},
    {0x25, 850}, {0x26, 866}, {0x37, 850}, {0x40, 852}, {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
};

// The names and ids containers refuse a second insert of the same key, so a duplicate fails inside
// the loop with the driver's name, and ids is compared as a whole afterwards.
TEST(Lgx01Handles, EachDriverOpensByNameIgnoringCaseAndById) {
  std::map<uint16_t, uint16_t> ids;
  std::set<std::string> names;
  for (const Lgx01DriverInfo& d : lgxtest::Shipped()) {
    std::string lower(d.name);
    // The cast matters because tolower is undefined for a negative char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    uint32_t h = 0;
    ASSERT_EQ(Lgx01Open(lower.c_str(), &h), 0) << lower;
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(Lgx01Name(h), d.name);
    EXPECT_EQ(std::strlen(d.name), 8u) << d.name;
    // The compared length follows the digits of the code page: 437 checks five characters, VL437,
    // and 1252 checks six, VL1252.
    EXPECT_EQ(std::string(d.name).substr(0, 2 + std::to_string(d.codePage).size()), "VL" + std::to_string(d.codePage));
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    EXPECT_EQ(Lgx01CodePage(h), d.codePage);
    EXPECT_EQ(Lgx01Id(h), d.id);
    EXPECT_TRUE(d.id >= 5 && d.id <= 99 && d.id != 50) << d.name << " has id " << d.id;
    EXPECT_TRUE(ids.emplace(d.id, d.codePage).second) << d.name << " shares id " << d.id;
    EXPECT_EQ(d.byteOrder, std::string(d.name) == lgxtest::kDefault) << d.name;
    EXPECT_NE(std::string(d.language), "");

    uint32_t byId = 0;
    ASSERT_EQ(Lgx01OpenById(d.id, &byId), 0);
    // h is still open here, so the open by id has to yield a different handle to the same driver.
    EXPECT_NE(byId, h);
    EXPECT_STREQ(Lgx01Name(byId), d.name);
    EXPECT_EQ(Lgx01Close(byId), 0);
    EXPECT_EQ(Lgx01Close(h), 0);
  }
  // Map equality works in both directions: a shipped driver with an id outside the table fails,
  // and so does a table entry that has no driver or a different code page.
  EXPECT_EQ(ids, kIdsOfOtherPrograms);
  Lgx01DriverInfo info{};
  // Indexes start at 0, so the count itself is the first one out of range.
  EXPECT_EQ(Lgx01DescribeDriver(Lgx01DriverCount(), &info), 0x273B);
  EXPECT_EQ(Lgx01DescribeDriver(0, nullptr), 0x273B);
}

// Our first drivers keep their names and take the ids other programs read as their code page.
TEST(Lgx01Handles, TheFirstDriversIds) {
  const std::pair<const char*, uint16_t> first[] = {
      {lgxtest::kDefault, 0x1B}, {lgxtest::kOem850, 0x37}, {lgxtest::kAnsi, 0x58}};
  for (auto [name, id] : first) EXPECT_EQ(lgxtest::Describe(name).id, id) << name;
}

TEST(Lgx01Handles, UnknownNamesAndForeignIdsAreRefused) {
  // VL437US and VL437US00 are a shipped name one character short and one too long, so matching by
  // prefix would fail here.
  for (const char* name : {"", "VL437US", "VL437US00", "ascii", "NOSUCHLD"}) {
    // The preset 77 shows that a refused open really writes 0 and does not just leave the variable
    // alone.
    uint32_t h = 77;
    EXPECT_EQ(Lgx01Open(name, &h), 0x273B) << name;
    EXPECT_EQ(h, 0u);
  }
  uint32_t h = 77;
  EXPECT_EQ(Lgx01Open(nullptr, &h), 0x273B);
  EXPECT_EQ(Lgx01Open(lgxtest::kDefault, nullptr), 0x273B);
  // The list holds values outside 5 to 254, and the loop adds the ids inside that range that the
  // table lacks.
  std::vector<uint16_t> foreign = {0, 1, 2, 3, 4, 255, 256, 0xFFFF};
  for (uint16_t id = 5; id <= 254; ++id)
    if (!kIdsOfOtherPrograms.count(id)) foreign.push_back(id);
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
  const std::vector<std::string> names = lgxtest::ShippedNames();
  for (int i = 0; i < 2000; ++i) {
    uint32_t h = 0;
    // The index wraps around the name list, so the same driver is opened many times while its
    // earlier handles are still open.
    ASSERT_EQ(Lgx01Open(names[i % names.size()].c_str(), &h), 0);
    EXPECT_TRUE(handles.insert(h).second);
  }
  for (uint32_t h : handles) EXPECT_EQ(Lgx01Close(h), 0);
}

TEST(Lgx01Handles, ThreadsOpenAndCloseWithoutSharingHandles) {
  const std::vector<Lgx01DriverInfo> shipped = lgxtest::Shipped();
  std::vector<std::thread> threads;
  // Each thread counts in its own element, and the counts are read only after the joins, so no
  // lock is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &failures, &shipped] {
      const Lgx01DriverInfo& s = shipped[t * 7 % shipped.size()];
      for (int i = 0; i < 3000; ++i) {
        uint32_t h = 0;
        if (Lgx01Open(s.name, &h) != 0 || Lgx01CodePage(h) != s.codePage) ++failures[t];
        // Another thread may open a driver right after this close, yet the old handle must still
        // answer nothing.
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
  // The last value was a valid handle until its close, unlike the others, which are made up.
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
  // The length of 4 is deliberate: the pointers must be checked before any byte is read.
  EXPECT_EQ(lgx01::CompareKeys(ld.handle(), nullptr, nullptr, 4), 0);
  EXPECT_EQ(lgx01::CompareTexts(ld.handle(), nullptr, 0, nullptr, 0, true), 0);
}

}  // namespace
