// Parked index files: at the last close an object gives its file back (other programs may then
// open it exclusively); a reopen takes it back only when the path still names the same file,
// unchanged, and otherwise reads the file afresh.
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "engine/binding.h"
#include "file_times.h"
#include "index_fixture.h"

namespace indextest {
namespace {

struct Form {
  const char* name;
  const char* file;
};
const Form kForms[] = {{"Mdx", "PEOPLE.MDX"}, {"Ndx", "NAME.NDX"}};

struct Mode {
  const char* name;
  uint16_t shareMode;
};
const Mode kModes[] = {{"Exclusive", 1}, {"Shared", 0}};

using Param = std::tuple<Form, Mode>;
std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
  return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
}

bool HoldsBlocks(const IndexFile* f) {
  for (uint32_t block = 1; block <= f->knownBlocks; ++block)
    if (EngineCacheFindBlock(f->cacheKey, block)) return true;
  return false;
}

class IndexParking : public IndexTest, public ::testing::WithParamInterface<Param> {
 protected:
  std::string File() const { return Path(std::get<0>(GetParam()).file); }
  bool IsMdx() const { return std::string(std::get<0>(GetParam()).name) == "Mdx"; }
  uint16_t ShareMode() const { return std::get<1>(GetParam()).shareMode; }

  // The bytes of the index file holding the one key NAME = name of record 1.
  Bytes Version(const std::string& name) {
    const std::string path = File();
    EngineCacheReleaseClass(kCacheClassIndex);
    std::remove(path.c_str());
    if (IsMdx())
      EXPECT_EQ(AddTag(path, Definition("NAME", "NAME", 'C', 10)), 0);
    else
      EXPECT_EQ(CreateNdxFile(path.c_str(), Definition("", "NAME", 'C', 10), 0), 0);
    IndexTag* t = Tag(path, IsMdx() ? "NAME" : nullptr);
    if (t) Insert(t, CharKey(name, 10), 1);
    CloseAll();
    EngineCacheReleaseClass(kCacheClassIndex);
    return ReadFile(path);
  }
  // The keys a tag of the file reads now.
  std::vector<Entry> Keys() {
    IndexTag* t = nullptr;
    if (OpenTag(File(), IsMdx() ? "NAME" : nullptr, &t, ShareMode()) != 0 || !t) return {};
    return WalkForward(t);
  }
  // Writes the file (last written long ago), reads it through a tag and closes it: the file
  // object is parked then.
  IndexFile* Park(const Bytes& bytes) {
    WriteFile(File(), bytes);
    EXPECT_TRUE(testenv::SetFileTimes(File()));
    IndexTag* t = nullptr;
    EXPECT_EQ(OpenTag(File(), IsMdx() ? "NAME" : nullptr, &t, ShareMode()), 0);
    if (!t) return nullptr;
    IndexFile* f = t->file;
    WalkForward(t);
    CloseAll();
    EXPECT_EQ(EngineCacheFindParked(f->path, kCacheClassIndex), f);
    return f;
  }
};

TEST_P(IndexParking, AnUntouchedFileComesBackAsItWasParked) {
  IndexFile* f = Park(Version("ANNA"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fileHandle, 0);
  IndexTag* t = Tag(File(), IsMdx() ? "NAME" : nullptr, ShareMode());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, f);
  // A file held exclusively finds its blocks again; a shared one forgets them, since another
  // program may have written while it was open.
  EXPECT_EQ(HoldsBlocks(f), ShareMode() == 1);
  EXPECT_EQ(WalkForward(t), (std::vector<Entry>{{CharKey("ANNA", 10), 1}}));
}

TEST_P(IndexParking, AParkedFileGivesBackItsShareLock) {
  IndexFile* f = Park(Version("ANNA"));
  ASSERT_NE(f, nullptr);
  const int held = testenv::HoldExclusively(File());
  ASSERT_GE(held, 0) << "the parked object still holds the file open";
  IndexTag* t = nullptr;
  EXPECT_EQ(OpenTag(File(), IsMdx() ? "NAME" : nullptr, &t, ShareMode()), ErrFileLocked);
  EXPECT_EQ(EngineCacheFindParked(File().c_str(), kCacheClassIndex), nullptr);
  close(held);
  EXPECT_EQ(Keys(), (std::vector<Entry>{{CharKey("ANNA", 10), 1}}));
  EXPECT_LT(testenv::HoldExclusively(File()), 0) << "taken back, the object holds the file again";
}

TEST_P(IndexParking, AChangedFileIsReadAfresh) {
  const Bytes anna = Version("ANNA"), bert = Version("BERT");
  ASSERT_EQ(anna.size(), bert.size());
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      // Written over with its times kept: only the change time and the bytes tell.
      {"RewrittenTimesKept",
       [&] {
         WriteFile(File(), bert);
         ASSERT_TRUE(testenv::SetFileTimes(File()));
       }},
      {"ReplacedByAnotherFile",
       [&] {
         WriteFile(File() + ".new", bert);
         ASSERT_EQ(std::rename((File() + ".new").c_str(), File().c_str()), 0);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Park(anna), nullptr);
    c.apply();
    EXPECT_EQ(Keys(), (std::vector<Entry>{{CharKey("BERT", 10), 1}}));
    CloseAll();
  }
}

TEST_P(IndexParking, ADeletedFileIsNotFound) {
  ASSERT_NE(Park(Version("ANNA")), nullptr);
  ASSERT_EQ(unlink(File().c_str()), 0);
  IndexTag* t = nullptr;
  EXPECT_EQ(OpenTag(File(), IsMdx() ? "NAME" : nullptr, &t, ShareMode()), ErrIndexNotFound);
  EXPECT_EQ(EngineCacheFindParked(File().c_str(), kCacheClassIndex), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FormsAndModes, IndexParking,
                         ::testing::Combine(::testing::ValuesIn(kForms), ::testing::ValuesIn(kModes)), ParamName);

}  // namespace
}  // namespace indextest
