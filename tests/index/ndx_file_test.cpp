// NDX files: the bytes of a new file, the geometry of each key, and the checks of an open.
#include "abi/byte_order.h"
#include "engine/binding.h"
#include "index_fixture.h"
#include "storage/index/ndx_format.h"

namespace indextest::ndx_file_test {
namespace {

using namespace ndx;

class NdxFileTest : public IndexTest {
 protected:
  Result OpenResult(const std::string& path) {
    IndexTag* t = nullptr;
    Result r = OpenTag(path, nullptr, &t);
    if (t) CloseTag(t);
    return r;
  }
};

TEST_F(NdxFileTest, ANewFileIsItsHeaderAndAnEmptyRootLeaf) {
  const std::string path = Path("NAME.NDX");
  // The last argument of Definition asks for a unique index and comes back as the kUnique byte.
  ASSERT_EQ(CreateNdxFile(path.c_str(), Definition("", "NAME", 'C', 10, false, true), 0), 0);
  const Bytes b = ReadFile(path);
  // One 512-byte header page and one root page, hence root page 1 and a page count of 2.
  ASSERT_EQ(b.size(), 1024u);
  EXPECT_EQ(LoadLe32(b.data() + kRootPage), 1u);
  EXPECT_EQ(LoadLe32(b.data() + kPageCount), 2u);
  EXPECT_EQ(b[kKeyType], 'C');
  EXPECT_EQ(LoadLe16(b.data() + kKeyLength), 10);
  // The 10-byte key and 8 more bytes make 18, rounded up to an entry of 20. 25 entries take 500
  // bytes and 8 bytes of the page are needed besides, 508 in all; a 26th would need 528.
  EXPECT_EQ(LoadLe16(b.data() + kMaxKeys), 25);
  EXPECT_EQ(LoadLe16(b.data() + kNumericFlag), 0);
  EXPECT_EQ(LoadLe16(b.data() + kEntrySizeField), 20);
  EXPECT_EQ(b[kUpdateCounter], 0);
  EXPECT_EQ(b[kUnique], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + kKeyExpression)), "NAME");
  // The range runs from behind the four letters of NAME through the whole root page, so an empty
  // leaf is a page of zeros.
  for (size_t i = kKeyExpression + 4; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST_F(NdxFileTest, KeyLengthsGiveEntrySizeAndKeysPerNode) {
  struct Case {
    char type;
    uint16_t keyLength, entrySize, maxKeys, numeric;
  };
  int n = 0;
  // Entry sizes are key + 8 rounded up to a multiple of 4. For the longest key, 100 + 8 = 108,
  // four entries need 440 bytes with the 8 besides, while five would need 548. N and D keys both
  // count as numeric.
  for (const Case& c :
       {Case{'C', 10, 20, 25, 0}, Case{'N', 8, 16, 31, 1}, Case{'D', 8, 16, 31, 1}, Case{'C', 100, 108, 4, 0}}) {
    // Each case gets a file name of its own, since CreateNdxFile refuses a path that already
    // exists.
    const std::string path = Path(("K" + std::to_string(n++) + ".NDX").c_str());
    ASSERT_EQ(CreateNdxFile(path.c_str(),
                            Definition("",
                                       c.type == 'N'       ? "QTY"
                                       : c.type == 'D'     ? "BORN"
                                       : c.keyLength == 10 ? "NAME"
                                                           : "LONG",
                                       c.type, c.keyLength),
                            0),
              0);
    IndexTag* t = Tag(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->layout.entrySize, c.entrySize);
    EXPECT_EQ(t->layout.maxKeys, c.maxKeys);
    EXPECT_EQ(LoadLe16(t->header + kNumericFlag), c.numeric);
    EXPECT_EQ(4 + c.maxKeys * c.entrySize + 4 <= 512, true);
  }
}

TEST_F(NdxFileTest, OpenChecksTheHeader) {
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int width;
    Result expected;
  };
  // Width 0 patches nothing, so the first case shows that the unchanged file opens with this very
  // request. Root page 0 stops the file from being recognised at all, whereas page 9 is recognised
  // and then found to lie outside the two pages. 26 keys would need 26 * 20 + 8 = 528 bytes.
  const Case cases[] = {
      {"sound", 0, 0, 0, 0},
      {"root page 0: not NDX, not MDX", kRootPage, 0, 4, ErrFileCorrupt},
      {"26 keys of 20 bytes", kMaxKeys, 26, 2, ErrHeaderCorrupt},
      {"entry size below key + 8", kEntrySizeField, 16, 2, ErrHeaderCorrupt},
      {"key length 101", kKeyLength, 101, 2, ErrHeaderCorrupt},
      {"root outside the file", kRootPage, 9, 4, ErrHeaderCorrupt},
      {"marked for rebuild", kRebuild, 1, 1, ErrIndexVersion},
      {"another language driver", kLanguageId, 99, 1, ErrIndexDamaged},
  };
  for (const Case& c : cases) {
    const std::string path = Path("NAME.NDX");
    // The parked object and the file of the previous case must both go before the file can be
    // created again.
    EngineCacheReleaseClass(kCacheClassIndex);
    std::remove(path.c_str());
    ASSERT_EQ(CreateNdxFile(path.c_str(), Definition("", "NAME", 'C', 10), 0), 0);
    Bytes b = ReadFile(path);
    if (c.width == 4) StoreLe32(b.data() + c.offset, c.value);
    if (c.width == 2) StoreLe16(b.data() + c.offset, static_cast<uint16_t>(c.value));
    if (c.width == 1) b[c.offset] = static_cast<uint8_t>(c.value);
    WriteFile(path, b);
    static const std::vector<FieldDesc> fields = TableFields();
    TagOpenRequest request{};
    request.indexPath = path.c_str();
    request.fields = fields.data();
    request.fieldCount = static_cast<uint16_t>(fields.size());
    request.languageId = 11;
    IndexTag* tags[1] = {};
    uint16_t count = 0;
    Result r = OpenTags(request, tags, 1, &count);
    EXPECT_EQ(r, c.expected) << c.what;
    if (r == 0) tags[0]->ops->CloseTag(tags[0]);
  }
}

TEST_F(NdxFileTest, AnIndexOpenCannotBeCreatedAgain) {
  const std::string path = Path("NAME.NDX");
  const NewTagDefinition d = Definition("", "NAME", 'C', 10);
  ASSERT_EQ(CreateNdxFile(path.c_str(), d, 0), 0);
  IndexTag* t = Tag(path);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CreateNdxFile(path.c_str(), d, 0), ErrIndexAlreadyOpen);
  CloseAll();
  // With the parked object released as well, the second refusal can only come from the file on
  // disk, and so it carries a different error from the one for an open index.
  EngineCacheReleaseClass(kCacheClassIndex);
  EXPECT_EQ(CreateNdxFile(path.c_str(), d, 0), ErrFileAccess) << "an existing file is never replaced";
}

}  // namespace
}  // namespace indextest::ndx_file_test
