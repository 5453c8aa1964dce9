// Files the driver writes pass the independent structure checker of tests/fixtures/index, which
// reads MDX and NDX files by their layouts alone: after insertions and deletions in every key
// type and both directions, root splits, a tag deleted and another made from its blocks.
#include <array>
#include <cstdio>
#include <memory>
#include <random>

#include "engine/binding.h"
#include "index_fixture.h"

namespace indextest {
namespace {

class PeerCheckTest : public IndexTest {
 protected:
  // Random keys in and out, leaving about a third.
  void Churn(IndexTag* t, char type, uint32_t keys, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 999);
    std::vector<Entry> held;
    for (uint32_t r = 1; r <= keys; ++r) {
      const int v = value(random);
      Bytes key = type == 'C'   ? CharKey("V" + std::to_string(v), t->layout.keyLength)
                  : type == 'D' ? DoubleKey(2450000.0 + v)
                  : t->isMdx    ? NumberKey(std::to_string(v - 500) + ".5")
                                : DoubleKey(v - 500.5);
      Insert(t, key, r);
      held.emplace_back(key, r);
    }
    std::shuffle(held.begin(), held.end(), random);
    for (size_t i = 0; i < held.size() * 2 / 3; ++i) ASSERT_TRUE(Delete(t, held[i].first, held[i].second));
  }
  void ExpectSound(const std::string& path) {
    CloseAll();
    EngineCacheReleaseClass(kCacheClassIndex);
    const CheckerRun run = RunIndexChecker(path);
    EXPECT_EQ(run.status, 0) << path << "\n" << run.output;
  }
};

TEST_F(PeerCheckTest, MdxFilesOfEveryBlockSize) {
  for (uint16_t pages : {1, 2, 4}) {
    const std::string path = Path(("P" + std::to_string(pages) + ".MDX").c_str());
    ASSERT_EQ(AddTag(path, Definition("NAME", "CODE", 'C', 20), pages), 0);
    ASSERT_EQ(AddTag(path, Definition("QTY", "QTY", 'N', 12, true), pages), 0);
    ASSERT_EQ(AddTag(path, Definition("BORN", "BORN", 'D', 8), pages), 0);
    ASSERT_EQ(AddTag(path, Definition("GONE", "NAME", 'C', 10), pages), 0);
    Churn(Tag(path, "NAME"), 'C', 1500, 1);
    Churn(Tag(path, "QTY"), 'N', 1500, 2);
    Churn(Tag(path, "BORN"), 'D', 1500, 3);
    Churn(Tag(path, "GONE"), 'C', 300, 4);
    ExpectSound(path);
    IndexTag* keep = Tag(path, "NAME");
    ASSERT_NE(keep, nullptr);
    bool last = false;
    ASSERT_EQ(DeleteMdxTag(keep->file, "GONE", 0, &last), 0);
    ExpectSound(path);
    ASSERT_EQ(AddTag(path, Definition("AFTER", "NAME", 'C', 10, true), pages), 0);
    Churn(Tag(path, "AFTER"), 'C', 600, 5);
    ExpectSound(path);
  }
}

TEST_F(PeerCheckTest, NdxFilesOfEveryKeyType) {
  for (char type : {'C', 'N', 'D'}) {
    const std::string path = Path((std::string("K") + type + ".NDX").c_str());
    const char* expression = type == 'C' ? "CODE" : type == 'N' ? "QTY" : "BORN";
    ASSERT_EQ(CreateNdxFile(path.c_str(), Definition("", expression, type, type == 'C' ? 20 : 8), 0), 0);
    ExpectSound(path);
    Churn(Tag(path), type, 2000, 6);
    ExpectSound(path);
  }
}

}  // namespace
}  // namespace indextest
