// Random insertions and deletions against a sorted model, for every key type, both directions
// and both formats: after each round the walks both ways equal the model and the check finds
// nothing, also after the file was closed and opened again.
#include <algorithm>
#include <cstdio>
#include <random>

#include "index_fixture.h"
#include "storage/index/key_compare.h"

namespace indextest {
namespace {

// A case becomes one tag and a vector of key and record pairs, and both receive the same changes.
// CreateIndex makes the file, KeyFor draws the keys, and the verify lambda compares tag and
// vector. The vector is sorted only inside verify, by the tag's own key order, so between checks
// it can be shuffled to choose what to delete. The random generator has a fixed seed, so a failing
// case can be repeated.
struct ModelCase {
  const char* name;
  bool mdx;
  char type;  // C, N, D
  uint16_t keyLength;
  bool descending;
  uint16_t pagesPerBlock;
  uint32_t keys;
};

class BtreeModelTest : public IndexTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  // pagesPerBlock reaches AddTag only, so it has no effect on the NDX cases. The ASSERT macros
  // return from this helper alone; the test itself stops at its null check of the tag.
  void CreateIndex(const ModelCase& c, const std::string& path) {
    const char* expression = c.type == 'C' ? "CODE" : c.type == 'N' ? "QTY" : "BORN";
    NewTagDefinition d = Definition("T1", expression, c.type, c.keyLength, c.descending);
    if (c.mdx) {
      ASSERT_EQ(AddTag(path, d, c.pagesPerBlock), 0);
    } else {
      ASSERT_EQ(CreateNdxFile(path.c_str(), d, 0), 0);
    }
  }
};

Bytes KeyFor(const ModelCase& c, std::mt19937& random) {
  std::uniform_int_distribution<int> value(0, 4000);  // duplicates are frequent
  const int v = value(random);
  char text[32];
  switch (c.type) {
    case 'N':
      // The whole part differs for every v, so equal keys come only from equal draws: v = 1234
      // gives -766.34 and v = 2000 gives 0.00.
      std::snprintf(text, sizeof text, "%d.%02d", v - 2000, v % 100);
      return c.mdx ? NumberKey(text) : DoubleKey(std::atof(text));
    case 'D': return DoubleKey(2400000.0 + v);
    default: std::snprintf(text, sizeof text, "K%05d", v); return CharKey(text, c.keyLength);
  }
}

TEST_P(BtreeModelTest, WalksEqualTheSortedModel) {
  const ModelCase& c = GetParam();
  const std::string path = Path(c.mdx ? "MODEL.MDX" : "MODEL.NDX");
  CreateIndex(c, path);
  const char* tagName = c.mdx ? "T1" : nullptr;
  IndexTag* t = Tag(path, tagName);
  ASSERT_NE(t, nullptr);
  const KeyOrder order = t->order;
  // Equal keys fall back to ascending record numbers, in descending tags too. Record numbers are
  // never reused, so no two entries compare equal and the unstable std::sort has only one possible
  // result.
  auto less = [&](const Entry& a, const Entry& b) {
    const int k = CompareKeys(order, a.first.data(), b.first.data(), t->layout.keyLength);
    return k != 0 ? k < 0 : a.second < b.second;
  };
  std::mt19937 random(20240611u + c.keys);
  std::vector<Entry> model;
  uint32_t nextRecord = 1;
  auto verify = [&](const char* when) {
    std::sort(model.begin(), model.end(), less);
    ASSERT_EQ(WalkForward(t), model) << when;
    std::vector<Entry> reversed(model.rbegin(), model.rend());
    ASSERT_EQ(WalkBackward(t), reversed) << when;
    CheckOutcome check = Check(t);
    ASSERT_EQ(check.faults, 0u) << when << "\n" << Describe(check);
    ASSERT_EQ(check.summaries[0].keys, model.size());
  };
  for (int round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i < c.keys; ++i) {
      Bytes key = KeyFor(c, random);
      Insert(t, key, nextRecord);
      model.emplace_back(key, nextRecord++);
    }
    verify("after insertions");
    std::shuffle(model.begin(), model.end(), random);
    // Two thirds go in the first two rounds and one third in the last, so the file that is
    // reopened is still large. With 3000 keys a round, 1000, then 1334, then 2890 entries remain.
    const size_t deletions = model.size() * (round == 2 ? 1 : 2) / 3;
    for (size_t i = 0; i < deletions; ++i) {
      ASSERT_TRUE(Delete(t, model.back().first, model.back().second));
      model.pop_back();
    }
    verify("after deletions");
  }
  CloseAll();
  // The lambdas hold t by reference, so assigning the new tag here makes verify walk the reopened
  // file.
  t = Tag(path, tagName);
  ASSERT_NE(t, nullptr);
  verify("after reopening");
}

INSTANTIATE_TEST_SUITE_P(Cases, BtreeModelTest,
                         ::testing::Values(ModelCase{"MdxCharacter", true, 'C', 20, false, 1, 4000},
                                           ModelCase{"MdxCharacterDescending", true, 'C', 20, true, 2, 4000},
                                           ModelCase{"MdxNumeric", true, 'N', 12, false, 1, 3000},
                                           ModelCase{"MdxNumericDescending", true, 'N', 12, true, 1, 3000},
                                           ModelCase{"MdxDate", true, 'D', 8, false, 1, 3000},
                                           ModelCase{"MdxDateDescending", true, 'D', 8, true, 3, 3000},
                                           ModelCase{"MdxLargeBlocks", true, 'C', 20, false, 16, 4000},
                                           ModelCase{"NdxCharacter", false, 'C', 20, false, 1, 4000},
                                           ModelCase{"NdxNumeric", false, 'N', 8, false, 1, 3000},
                                           ModelCase{"NdxDate", false, 'D', 8, false, 1, 3000},
                                           ModelCase{"MdxMoreThanTenThousand", true, 'C', 20, false, 2, 12000},
                                           ModelCase{"NdxMoreThanTenThousand", false, 'C', 20, false, 1, 12000}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace indextest
