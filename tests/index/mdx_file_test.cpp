// MDX files: the bytes a new file with its tags holds, the checks of an open, tags added and
// deleted, the free list, parking and the file lock.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "file_times.h"
#include "frame/object_registry.h"
#include "index_fixture.h"
#include "storage/index/mdx_format.h"
#include "storage/index/mdx_name_tree.h"

namespace indextest::mdx_file_test {
namespace {

using namespace mdx;

// A byte or word of a file changed, and what an open answers then.
struct PatchCase {
  const char* what;
  size_t offset;
  // For a byte case only the low eight bits of this are written; for a word case both bytes go in,
  // low byte first.
  uint16_t value;
  bool word;
  Result expected;
};

class MdxFileTest : public IndexTest {
 protected:
  // AddTag makes the file when there is none, so one call gives header, tag table, tag header and
  // root. Called again over an existing file it would meet the NAME tag already there, which is
  // why the loops go through FreshFile.
  std::string MakeFile(uint16_t pagesPerBlock = 2) {
    const std::string path = Path("PEOPLE.MDX");
    EXPECT_EQ(AddTag(path, Definition("NAME", "NAME", 'C', 10), pagesPerBlock), 0);
    return path;
  }
  // The file made afresh, with nothing of an earlier one parked.
  std::string FreshFile(uint16_t pagesPerBlock = 2) {
    // The parked object goes first, then the file; MakeFile after that starts from nothing and
    // cannot run into the earlier NAME tag.
    EngineCacheReleaseClass(kCacheClassIndex);
    std::remove(Path("PEOPLE.MDX").c_str());
    return MakeFile(pagesPerBlock);
  }
  // Changes one byte of the file.
  void Patch(const std::string& path, size_t offset, uint8_t value) {
    Bytes b = ReadFile(path);
    // at() throws when the offset lies past the end, so a wrong offset fails the test instead of
    // making the file longer.
    b.at(offset) = value;
    WriteFile(path, b);
  }
  void Patch16(const std::string& path, size_t offset, uint16_t value) {
    Bytes b = ReadFile(path);
    // Unlike the byte form this goes through a raw pointer with no range check: offset and offset
    // + 1 must both lie inside the file.
    StoreLe16(b.data() + offset, value);
    WriteFile(path, b);
  }
  // The file made afresh, patched at base + the case's offset, opened.
  void ExpectOpen(const PatchCase& c, size_t base, uint16_t pagesPerBlock = 2) {
    const std::string path = FreshFile(pagesPerBlock);
    // The base is 0 for fields of the file header and 4 * kPageSize for fields of the first tag's
    // header, which follows the four pages of file header and tag table.
    if (c.word)
      Patch16(path, base + c.offset, c.value);
    else
      Patch(path, base + c.offset, static_cast<uint8_t>(c.value));
    EXPECT_EQ(OpenResult(path), c.expected) << c.what;
  }
  // The tag is closed again when the open succeeded, so that only the result is left over and the
  // next case can remake the file.
  Result OpenResult(const std::string& path, const char* tag = "NAME") {
    IndexTag* t = nullptr;
    Result r = OpenTag(path, tag, &t);
    if (t) CloseTag(t);
    return r;
  }
};

// With two pages a block the file is laid out as pages 0..3 for header and tag table, 4..5 for the
// tag header and 6..7 for the root. The page numbers expected below all follow from that.
TEST_F(MdxFileTest, ANewFileWithOneTagIsHeaderTagTableTagHeaderAndRoot) {
  const std::string path = MakeFile(2);
  const Bytes b = ReadFile(path);
  ASSERT_EQ(b.size(), kHeaderBytes + 2 * 1024u);
  EXPECT_EQ(b[kVersionByte], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + kTableName)), "PEOPLE");
  EXPECT_EQ(LoadLe16(b.data() + kPagesPerBlock), 2);
  EXPECT_EQ(LoadLe16(b.data() + kBlockSize), 1024);
  EXPECT_EQ(b[kProductionFlag], 1);
  EXPECT_EQ(b[kTagCapacity], 48);
  EXPECT_EQ(LoadLe16(b.data() + kTagEntrySizeWord), 32);
  EXPECT_EQ(b[kTagsInUse], 1);
  EXPECT_EQ(b[kIncompleteFlag], 0);
  EXPECT_EQ(b[kTagCounter], 2);
  // The next page to hand out is the file's end: 4 header pages + 2 blocks of 2 pages = 8. Nothing
  // has been freed, so the free list is empty.
  EXPECT_EQ(LoadLe32(b.data() + kNextPage), 8u);
  EXPECT_EQ(LoadLe32(b.data() + kFreeListHead), 0u);
  EXPECT_EQ(0, std::memcmp(b.data() + kDateCopy, b.data() + kCreationDate, 3));
  for (size_t i = 47; i < 512; ++i) ASSERT_EQ(b[i], 0) << i;

  // Entry 0 of the table is no tag but the anchor of the name tree: its right link holds the
  // number of the root entry, here 1. Tag entries therefore start one entry size further on.
  const uint8_t* anchor = b.data() + kTagTableOffset;
  EXPECT_EQ(anchor[kEntryRight], 1);
  const uint8_t* e = anchor + kTagEntrySize;
  EXPECT_EQ(LoadLe32(e + kEntryHeaderPage), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + kEntryName)), "NAME");
  EXPECT_EQ(e[kEntryFormat], 0x10);
  // The three links are or-ed together, so one check shows that the single entry has no children
  // and no parent.
  EXPECT_EQ(e[kEntryLeft] | e[kEntryRight] | e[kEntryParent], 0);
  EXPECT_EQ(e[kEntryConstant], 2);
  EXPECT_EQ(e[kEntryKeyType], 'C');

  const uint8_t* h = b.data() + 4 * kPageSize;
  EXPECT_EQ(LoadLe32(h + kTagRootPage), 6u);
  EXPECT_EQ(LoadLe32(h + kTagPageCount), 2u);
  EXPECT_EQ(h[kTagOptions], 0x10);
  EXPECT_EQ(h[kTagKeyType], 'C');
  EXPECT_EQ(LoadLe16(h + kTagKeyLength), 10);
  // An entry is the 10-byte key and a 4-byte record number, 14 bytes, rounded up to 16. 63 entries
  // take 1008 of the block's 1024 bytes; a 64th would fill the block and leave nothing for the
  // node's own fields.
  EXPECT_EQ(LoadLe16(h + kTagMaxKeys), 63);
  EXPECT_EQ(LoadLe16(h + kTagDateFlag), 0);
  EXPECT_EQ(LoadLe16(h + kTagEntrySizeField), 16);
  EXPECT_EQ(h[kTagUpdateCounter], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + kTagKeyExpression)), "NAME");
  EXPECT_EQ(h[kTagForFlag], 0);
  // While the tree is a single leaf, the root is both the first and the last node.
  EXPECT_EQ(LoadLe32(h + kTagFirstNode), 6u);
  EXPECT_EQ(LoadLe32(h + kTagLastNode), 6u);
  // An empty root is a block of zeros, so a key count of zero needs no other mark.
  for (size_t i = 6 * kPageSize; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "root byte " << i;
}

TEST_F(MdxFileTest, KeyTypesFixKeyLengthEntrySizeAndKeysPerNode) {
  const std::string path = Path("TYPES.MDX");
  ASSERT_EQ(AddTag(path, Definition("QTY", "QTY", 'N', 12), 2), 0);
  ASSERT_EQ(AddTag(path, Definition("BORN", "BORN", 'D', 8), 2), 0);
  struct Expect {
    const char* tag;
    uint16_t keyLength, entrySize, maxKeys, dateFlag;
  };
  // Entry sizes are key + 4 rounded up to a multiple of 4: 12 + 4 = 16 and 8 + 4 = 12. In a
  // 1024-byte block that gives 63 and 84 keys, as 84 * 12 = 1008. Only the D tag sets the date
  // flag.
  for (const Expect& x : {Expect{"QTY", 12, 16, 63, 0}, Expect{"BORN", 8, 12, 84, 1}}) {
    IndexTag* t = Tag(path, x.tag);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->layout.keyLength, x.keyLength) << x.tag;
    EXPECT_EQ(t->layout.entrySize, x.entrySize) << x.tag;
    EXPECT_EQ(t->layout.maxKeys, x.maxKeys) << x.tag;
    EXPECT_EQ(LoadLe16(t->header + kTagDateFlag), x.dateFlag) << x.tag;
  }
}

TEST_F(MdxFileTest, AOnePageBlockHoldsTheTagHeaderWithoutRoomForAForCondition) {
  const std::string path = MakeFile(1);
  const Bytes b = ReadFile(path);
  ASSERT_EQ(b.size(), kHeaderBytes + 2 * 512u);
  // The tag header takes just page 4 here, so the root follows at page 5 instead of 6.
  EXPECT_EQ(LoadLe32(b.data() + 4 * kPageSize + kTagRootPage), 5u);
  IndexTag* t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  // A 512-byte block holds fewer than 32 entries of 16 bytes, so 200 keys force the root to split
  // several times.
  for (int i = 1; i <= 200; ++i) Insert(t, CharKey("K" + std::to_string(i), 10), static_cast<uint32_t>(i));
  CloseAll();
  t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WalkForward(t).size(), 200u);
  EXPECT_EQ(Check(t).faults, 0u);
  CloseAll();
  NewTagDefinition d = Definition("SOME", "NAME", 'C', 10);
  d.forExpression = "QTY > 0";
  const Bytes before = ReadFile(path);
  // The refusal has to come before anything is written: the file must compare equal to its bytes
  // from before the call, with no half-made tag entry or allocated block in it.
  EXPECT_EQ(AddTag(path, d), ErrHeaderCorrupt);
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(MdxFileTest, OpenChecksTheHeader) {
  // 64 is the highest count accepted, a block of 64 * 512 = 32768 bytes, which still fits the
  // 16-bit block size field.
  EXPECT_EQ(OpenResult(FreshFile(64)), 0) << "64 pages a block";
  // The error tells what kind of check failed: a wrong version byte is a corrupt file, an
  // incomplete file has an unusable version, and the other fields give a corrupt header. The last
  // case turns the stored name PEOPLE into XEOPLE, which no longer agrees with the path.
  const PatchCase cases[] = {
      {"65 pages a block", kPagesPerBlock, 65, true, ErrHeaderCorrupt},
      {"no pages a block", kPagesPerBlock, 0, true, ErrHeaderCorrupt},
      {"block size not pages x 512", kBlockSize, 1000, true, ErrHeaderCorrupt},
      {"version 3", kVersionByte, 3, false, ErrFileCorrupt},
      {"incomplete", kIncompleteFlag, 1, false, ErrIndexVersion},
      {"48 tags in use", kTagsInUse, 48, false, ErrHeaderCorrupt},
      {"another table's name", kTableName, 'X', false, ErrHeaderCorrupt},
  };
  for (const PatchCase& c : cases) ExpectOpen(c, 0);
}

TEST_F(MdxFileTest, AnotherLanguageDriverIsRefused) {
  const std::string path = MakeFile();
  Patch(path, kLanguageId, 12);
  IndexTag* t = nullptr;
  static const std::vector<FieldDesc> fields = TableFields();
  TagOpenRequest request{};
  request.indexPath = path.c_str();
  request.fields = fields.data();
  request.fieldCount = static_cast<uint16_t>(fields.size());
  // The file says 12 and the request 13. The second open asks for 12 and succeeds, so the refusal
  // comes from the two differing and not from the value patched in.
  request.languageId = 13;
  IndexTag* tags[kMaxTags] = {};
  uint16_t count = 0;
  EXPECT_EQ(OpenTags(request, tags, kMaxTags, &count), ErrIndexDamaged);
  request.languageId = 12;
  ASSERT_EQ(OpenTags(request, tags, kMaxTags, &count), 0);
  t = tags[0];
  // This tag was opened by OpenTags directly and not put into the fixture's open_ list, so the
  // test closes it itself.
  EXPECT_EQ(t->ops->CloseTag(t), 0);
}

TEST_F(MdxFileTest, AFileOfJanuaryOrDecemberIsStillMdx) {
  // A long table name fills bytes 12..19 with non-zero words, as an NDX header would have.
  const std::string path = Path("CUSTOMERS_OF_2024.MDX");
  std::string tableName = "CUSTOMERS_OF_2024";
  NewMdxFile file{path.c_str(), tableName.c_str(), 2, false, 0, 0};
  ASSERT_EQ(AddMdxTag(file, Definition("NAME", "NAME", 'C', 10)), 0);
  for (uint8_t month : {1, 12}) {
    // With no parked object left, the open must judge the patched header bytes themselves.
    EngineCacheReleaseClass(kCacheClassIndex);
    Patch(path, kCreationDate + 1, month);
    EXPECT_EQ(OpenResult(path), 0) << int(month);
  }
}

TEST_F(MdxFileTest, AnIndexOfAnotherFormatIsToldApart) {
  const std::string path = Path("OTHER.MDX");
  Bytes b(1024, 0);
  StoreLe16(b.data() + 0, 6);  // the first probe: word 0 is 6 and word 12 is word 14 + 8
  StoreLe16(b.data() + 14, 4);
  StoreLe16(b.data() + 12, 12);
  WriteFile(path, b);
  EXPECT_EQ(OpenResult(path, nullptr), ErrUnknownIndexFormat);
}

TEST_F(MdxFileTest, TagHeaderChecks) {
  // The sound values are a 10-byte key, 16-byte entries, 63 keys and root page 6. An entry of 12
  // is below 10 + 4 = 14, 64 keys would fill all 1024 bytes, and page 7 is the second half of the
  // root's block. A D key must have 8 bytes.
  const PatchCase cases[] = {
      {"key length 0", kTagKeyLength, 0, true, ErrHeaderCorrupt},
      {"key length 101", kTagKeyLength, 101, true, ErrHeaderCorrupt},
      {"entry size below key + 4", kTagEntrySizeField, 12, true, ErrHeaderCorrupt},
      {"more keys than a block holds", kTagMaxKeys, 64, true, ErrHeaderCorrupt},
      {"one key a node", kTagMaxKeys, 1, true, ErrHeaderCorrupt},
      {"root page 0", kTagRootPage, 0, true, ErrHeaderCorrupt},
      {"root page off a block", kTagRootPage, 7, true, ErrHeaderCorrupt},
      {"a D tag of 10-byte keys", kTagKeyType, 'D', false, ErrHeaderCorrupt},
      {"marked for rebuild", kTagRebuild, 1, false, ErrIndexVersion},
      {"enciphered, opened without the table's key", kTagEnciphered, 1, false, ErrIndexDamaged},
  };
  for (const PatchCase& c : cases) ExpectOpen(c, 4 * kPageSize);
}

TEST_F(MdxFileTest, ATagHeaderPageOutsideTheFileIsRefused) {
  // Pages 0 and 3 belong to the file header and tag table, 5 is the middle of the block that
  // starts at 4, and 400 is far past the end of an 8-page file.
  for (uint32_t page : {0u, 3u, 5u, 400u}) {
    const std::string path = FreshFile();
    Bytes b = ReadFile(path);
    StoreLe32(b.data() + kTagTableOffset + kTagEntrySize + kEntryHeaderPage, page);
    WriteFile(path, b);
    EXPECT_EQ(OpenResult(path), ErrHeaderCorrupt) << page;
  }
}

TEST_F(MdxFileTest, A48thTagAndASecondTagOfOneNameAreRefused) {
  const std::string path = Path("MANY.MDX");
  // 47 tags are the most a file takes, although its capacity byte says 48: the anchor occupies one
  // entry of the table.
  for (int i = 0; i < 47; ++i) {
    const std::string name = "T" + std::to_string(i);
    ASSERT_EQ(AddTag(path, Definition(name.c_str(), "NAME", 'C', 10), 1), 0) << i;
  }
  const Bytes before = ReadFile(path);
  EXPECT_EQ(AddTag(path, Definition("LAST", "NAME", 'C', 10)), ErrTooManyTags);
  EXPECT_EQ(ReadFile(path), before);

  const std::string other = Path("TWO.MDX");
  ASSERT_EQ(AddTag(other, Definition("NAME", "NAME", 'C', 10)), 0);
  const Bytes two = ReadFile(other);
  // Names are compared without regard to case, and the different expression and length do not
  // matter. As with the 48th tag, the refused call must leave the file's bytes as they were.
  EXPECT_EQ(AddTag(other, Definition("name", "CODE", 'C', 20)), ErrTagExists);
  EXPECT_EQ(ReadFile(other), two);

  IndexTag* all[kMaxTags] = {};
  static const std::vector<FieldDesc> fields = TableFields();
  TagOpenRequest request{};
  request.indexPath = path.c_str();
  request.fields = fields.data();
  request.fieldCount = static_cast<uint16_t>(fields.size());
  uint16_t count = 0;
  ASSERT_EQ(OpenTags(request, all, kMaxTags, &count), 0);
  EXPECT_EQ(count, 47);
  // Tags from a direct OpenTags call have to be put into open_ by hand for the fixture to know of
  // them.
  for (uint16_t i = 0; i < count; ++i) open_.push_back(all[i]);
  CheckOutcome check = CheckAll(std::vector<IndexTag*>(all, all + count));
  EXPECT_EQ(check.faults, 0u) << Describe(check);
}

int CompareNames(const char* a, const char* b, void*) { return std::strcmp(a, b); }

TEST_F(MdxFileTest, TheNameTreeHoldsAfterTagsComeAndGo) {
  const std::string path = Path("TREE.MDX");
  const char* names[] = {"M", "C", "X", "A", "E", "Q", "Z", "D", "B", "R", "P"};
  for (const char* n : names) ASSERT_EQ(AddTag(path, Definition(n, "NAME", 'C', 10)), 0) << n;
  for (const char* gone : {"C", "M", "A", "Z"}) {
    // Deleting needs the open file object, reached here through P. P is never on the list of
    // deletions, and a tag that is itself open could not be deleted (ErrIndexInUse).
    IndexTag* t = Tag(path, "P");
    ASSERT_NE(t, nullptr);
    bool last = false;
    ASSERT_EQ(DeleteMdxTag(t->file, gone, 0, &last), 0) << gone;
    EXPECT_FALSE(last);
    CloseAll();
    const Bytes b = ReadFile(path);
    const uint8_t tags = b[kTagsInUse];
    // The tree is checked after each deletion, with the count just read from the file, so a broken
    // link shows at the name that caused it and not only at the end.
    EXPECT_TRUE(NameTreeHolds(b.data() + kTagTableOffset, tags, CompareNames, nullptr)) << "after " << gone;
    IndexTag* missing = nullptr;
    EXPECT_EQ(OpenTag(path, gone, &missing), ErrIndexNotFound);
  }
  EXPECT_EQ(ReadFile(path)[kTagsInUse], 7);
}

TEST_F(MdxFileTest, ADeletedTagsBlocksAreTakenFirstByTheNextAllocations) {
  const std::string path = Path("FREE.MDX");
  ASSERT_EQ(AddTag(path, Definition("KEEP", "NAME", 'C', 10)), 0);
  ASSERT_EQ(AddTag(path, Definition("GONE", "CODE", 'C', 20)), 0);
  IndexTag* gone = Tag(path, "GONE");
  ASSERT_NE(gone, nullptr);
  for (int i = 1; i <= 300; ++i) Insert(gone, CharKey("G" + std::to_string(i), 20), static_cast<uint32_t>(i));
  // Kept as a number because the tag is closed, and then deleted, before the page is compared.
  const uint32_t goneHeader = gone->headerPage;
  CloseAll();
  const uint32_t sizeBefore = static_cast<uint32_t>(ReadFile(path).size());
  IndexTag* keep = Tag(path, "KEEP");
  ASSERT_NE(keep, nullptr);
  bool last = false;
  ASSERT_EQ(DeleteMdxTag(keep->file, "GONE", 0, &last), 0);
  // The deleted tag's header block becomes the head of the free list, so the next allocation, the
  // header of NEXT, gets exactly this page.
  EXPECT_EQ(LoadLe32(keep->file->header + kFreeListHead), goneHeader);
  CheckOutcome check = Check(keep);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  CloseAll();

  ASSERT_EQ(AddTag(path, Definition("NEXT", "NAME", 'C', 10)), 0);
  IndexTag* next = Tag(path, "NEXT");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->headerPage, goneHeader);
  // NEXT has entries of 16 bytes against the 24 of GONE (20 + 4), so the same 300 keys need no
  // more blocks than were freed and the file need not grow.
  for (int i = 1; i <= 300; ++i) Insert(next, CharKey("N" + std::to_string(i), 10), static_cast<uint32_t>(i));
  keep = Tag(path, "KEEP");
  CheckOutcome both = CheckAll({keep, next});
  EXPECT_EQ(both.faults, 0u) << Describe(both);
  CloseAll();
  EXPECT_EQ(ReadFile(path).size(), sizeBefore) << "the freed blocks were used again";
}

TEST_F(MdxFileTest, DeletingTheOnlyTagLeavesTheFileToTheCaller) {
  const std::string path = MakeFile();
  IndexTag* t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  IndexFile* f = t->file;
  bool last = false;
  // The tag is still open here, which is refused. After CloseAll the file is opened without a tag,
  // and only then does the deletion go through.
  EXPECT_EQ(DeleteMdxTag(f, "NAME", 0, &last), ErrIndexInUse);
  const Bytes before = ReadFile(path);
  CloseAll();
  IndexFile* file = nullptr;
  bool alreadyOpen = false, isMdx = false;
  uint16_t count = 0;
  ASSERT_EQ(OpenIndexFile({path.c_str(), true, false, 0, 1, 0, nullptr}, &file, &alreadyOpen, &isMdx, &count), 0);
  EXPECT_EQ(DeleteMdxTag(file, "NAME", 0, &last), 0);
  // For the only tag the call reports success and sets last but changes nothing in the file, as
  // the comparison at the end shows. Removing the file is up to the caller.
  EXPECT_TRUE(last);
  EXPECT_EQ(DeleteMdxTag(file, "NOPE", 0, &last), ErrIndexNotFound);
  EXPECT_EQ(CloseIndexFile(file), 0);
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(MdxFileTest, AClosedFileIsParkedAndTakenBack) {
  const std::string path = MakeFile();
  // Last written long ago: the parked object's blocks can be trusted at the reopen.
  ASSERT_TRUE(testenv::SetFileTimes(path));
  IndexTag* t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  IndexFile* f = t->file;
  CloseAll();
  // The file object has left the registry of open objects but is not freed, which is why f may
  // still be read here.
  EXPECT_EQ(XBFINDOBJ(f->path, kRegistryIndexFile), 0u);
  EXPECT_EQ(EngineCacheFindParked(f->path, kCacheClassIndex), f);
  t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->file, f);
  IndexTag* again = Tag(path, "NAME");
  // A second open of a tag already open hands out the same object and counts the use, so it needs
  // two closes.
  EXPECT_EQ(again, t);
  EXPECT_EQ(t->useCount, 2);
}

TEST_F(MdxFileTest, WritersTakeTheByteOtherProgramsLock) {
  const std::string path = MakeFile();
  IndexTag* t = Tag(path, "NAME", 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->file->unlocked, 0);
  uint16_t other = 0;
  // A second handle on the same file plays the other program: it can lock the byte only while no
  // update is running.
  ASSERT_EQ(EngineFileOpen(path.c_str(), 64, &other, 0), 0);
  ASSERT_EQ(t->ops->BeginUpdate(t), 0);
  EXPECT_NE(EngineFileLock(other, kIndexLockOffset, 1, 0), 0);
  // Updates nest. The inner EndUpdate must keep the lock, and only the outermost one gives the
  // byte back.
  ASSERT_EQ(t->ops->BeginUpdate(t), 0);  // nested
  ASSERT_EQ(t->ops->EndUpdate(t), 0);
  EXPECT_NE(EngineFileLock(other, kIndexLockOffset, 1, 0), 0);
  ASSERT_EQ(t->ops->EndUpdate(t), 0);
  EXPECT_EQ(EngineFileLock(other, kIndexLockOffset, 1, 0), 0);
  EXPECT_EQ(EngineFileUnlock(other, kIndexLockOffset, 1), 0);
  EngineFileClose(other);
}

TEST_F(MdxFileTest, FlushRaisesTheUpdateCounterForOtherReaders) {
  const std::string path = MakeFile();
  IndexTag* t = Tag(path, "NAME", 0);
  ASSERT_NE(t, nullptr);
  uint8_t before = 0, after = 0;
  ASSERT_EQ(t->ops->ReadUpdateCounter(t, &before), 0);
  ASSERT_EQ(t->ops->BeginUpdate(t), 0);
  Insert(t, CharKey("A", 10), 1);
  ASSERT_EQ(t->ops->FlushTag(t), 0);
  ASSERT_EQ(t->ops->EndUpdate(t), 0);
  ASSERT_EQ(t->ops->ReadUpdateCounter(t, &after), 0);
  // Only a difference is asked for, which is all a reader needs to notice a change; the counter is
  // a single byte and wraps around.
  EXPECT_NE(after, before);
  EXPECT_EQ(ReadFile(path)[4 * kPageSize + kTagKeysFlag], 1) << "the keys flag";
}

}  // namespace
}  // namespace indextest::mdx_file_test
