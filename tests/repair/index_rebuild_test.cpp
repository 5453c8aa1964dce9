// The rebuild of a production index that cannot be used starts from tag definitions: those of
// the damaged MDX file itself, or those of the CDX file beside the table. Until indexes are
// built, a rebuild whose definitions are read answers ErrNotSupported and changes no file; one
// without definitions answers ErrInconsistent, and a hostile file its reader's code.
#include <filesystem>

#include "cursor/production_index.h"
#include "cursor_fixture.h"
#include "file_bytes.h"
#include "storage/index/mdx_format.h"

namespace cursortest {
namespace {

constexpr uint16_t kChoiceRebuild = 3;

struct Rebuild {
  const char* name;
  const char* table;       // in tests/fixtures
  const char* beside;      // a file put beside the table as TABLE.<ext>, or empty
  const char* besideAs;    // its extension there
  void (*damage)(Bytes&);  // applied to the table's MDX file, when it has one
  Result result;
};

void OtherLanguageDriver(Bytes& mdx) { mdx[mdx::kLanguageId] = 0x37; }
void NoTags(Bytes& mdx) {
  OtherLanguageDriver(mdx);
  mdx[mdx::kTagsInUse] = 0;
}

const Rebuild kRebuilds[] = {
    {"FromCdx", "repair/CUSTOMER.DBF", "repair/CUSTOMER.CDX", "CDX", nullptr, ErrNotSupported},
    {"FromCdxOfSeveralLeaves", "repair/CUSTOMER.DBF", "repair/SPLIT.CDX", "CDX", nullptr, ErrNotSupported},
    {"FromCdxWithoutTags", "repair/CUSTOMER.DBF", "repair/NOTAGS.CDX", "CDX", nullptr, ErrInconsistent},
    {"FromAHostileCdx", "repair/CUSTOMER.DBF", "repair/hostile/PINGPONG.CDX", "CDX", nullptr, ErrReadFailed},
    {"FromTheDamagedMdx", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", OtherLanguageDriver, ErrNotSupported},
    {"FromADamagedMdxWithoutTags", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", NoTags, ErrInconsistent},
};

class IndexRebuilds : public CursorTest, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(IndexRebuilds, StartFromTheTagDefinitions) {
  const Rebuild& c = GetParam();
  const std::string table = std::filesystem::path(c.table).filename().string();
  const std::string base = table.substr(0, table.size() - 4);
  std::filesystem::copy_file(testenv::FixturesDir() + "/" + c.table, Path(table));
  const std::string beside = base + "." + c.besideAs;
  Bytes besideBytes = testenv::ReadFileBytes(testenv::FixturesDir() + "/" + c.beside);
  if (c.damage) c.damage(besideBytes);
  WriteFile(beside, besideBytes);
  AnswerPrompts();
  prompt_.choice = kChoiceRebuild;
  TableCursor* cursor = nullptr;
  EXPECT_EQ(Open(table, &cursor), c.result);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(ReadFile(beside), besideBytes) << "the file the definitions come from stays as it is";
  EXPECT_TRUE(std::string(c.besideAs) != "CDX" || !Exists(base + ".MDX")) << "no MDX file was made";
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexRebuilds, ::testing::ValuesIn(kRebuilds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cursortest
