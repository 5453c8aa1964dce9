// Protected tables at the file object: protecting, changing and removing the protection through
// the security file's table operations, the enciphered bytes on disk, the key and the login an
// open needs, and records read and written through the cipher in both strategies.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "memo_table.h"
#include "protection/table_protection.h"
#include "security_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/lock/lock_manager.h"
#include "write_failure.h"

namespace sectest {
namespace {

constexpr uint16_t kFields = 3;
constexpr uint16_t kPlainLength = 1 + 10 + 12 + 6;  // 29
constexpr uint16_t kCipherLength = 32;              // raised to a multiple of 4
constexpr uint32_t kRecords = 5;

// One open yields both a file object and a lock. Two opens of the same table can share the file
// object, so both pointers together identify an open.
struct Opened {
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
};

// Holds one plain table, a security file with users of two groups, and the opens made by a test.
// Tests protect the table through Admin(), open it through OpenTable() and check the disk bytes
// with Deciphered(), which does not go through the file object.
class ProtectedDbfTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    MakeSecurityFile({{"alice", "SALES", "apple-pie", 2}, {"bob", "SALES", "blue-sky", 6}, {"hank", "HR", "hat", 1}});
    plain_ = MakeTable(PeopleFields(), kRecords);
    WriteFile("T.DBF", plain_);
  }
  void TearDown() override {
    // Entries that a test closed itself are cleared by then, and CloseTable returns at once for
    // them.
    for (Opened& o : opened_) CloseTable(o);
    if (admin_) admin_->ops->Close(admin_);
    SecurityTest::TearDown();
  }

  // Opens the security file as administrator on first use and keeps it. After CloseAdmin the next
  // call opens it again.
  SecurityFile* Admin() {
    if (!admin_) {
      void* object = nullptr;
      EXPECT_EQ(OpenSecurityFileSlot(nullptr, SecurityPath().c_str(), kAdmin, &object), 0);
      admin_ = static_cast<SecurityFile*>(object);
    }
    return admin_;
  }
  void CloseAdmin() {
    if (admin_) admin_->ops->Close(admin_);
    admin_ = nullptr;
  }
  Result Protect(TestProtection& p) { return Admin()->ops->ProtectTable(Admin(), Path("T.DBF").c_str(), &p.record); }
  Result Unprotect() {
    // A zeroed record names no group, and ProtectTable takes that as the order to remove the
    // protection.
    ProtectionRecord none{};
    return Admin()->ops->ProtectTable(Admin(), Path("T.DBF").c_str(), &none);
  }

  // With a key, its 8 bytes go to the open as four 16-bit words. Without one a null pointer is
  // passed, and an enciphered table then makes the open log in to get its key.
  Result OpenTable(Opened* o, const uint8_t* key, uint16_t shareMode = 1, uint16_t readOnly = 0) {
    uint16_t words[4] = {};
    if (key) std::memcpy(words, key, sizeof words);
    uint16_t production = 0;
    Result r = OpenDbfFile(Path("T.DBF").c_str(), readOnly, shareMode, &o->file, &production, &o->lock, 0,
                           key ? words : nullptr);
    // Kept so that TearDown closes the table even when an assertion ends the test early.
    if (r == 0) opened_.push_back(*o);
    return r;
  }
  void CloseTable(Opened& o) {
    // o may itself be an element of opened_, and it is cleared before the loop, so the pointers
    // are copied first. The loop clears the kept entry of the same open, which prevents a second
    // close in TearDown; the lock is released before the file is closed.
    Opened copy = o;
    o = {};
    if (!copy.file) return;
    for (Opened& kept : opened_)
      if (kept.file == copy.file && kept.lock == copy.lock) kept = {};
    copy.lock->ops->Release(copy.lock);
    copy.file->ops->Close(copy.file);
  }
  // The table key comes from the group's name and the administrator's password together, so each
  // group here has a key of its own.
  static void Key(const char* group, uint8_t key[8]) { cipher::GroupKey(group, kAdmin, key); }
  // Copies the record out of the file object's memory, so that the text stays the same whatever is
  // read next. A failed read that leaves the pointer null gives an empty string.
  std::string RecordText(DbfFile* f, uint32_t n) {
    uint8_t* r = nullptr;
    EXPECT_EQ(f->ops->ReadRecord(f, n, &r), 0);
    return r ? std::string(reinterpret_cast<char*>(r), f->recordLength) : std::string();
  }
  // The table's bytes deciphered with the key, record by record, as a plain image.
  Bytes Deciphered(const Bytes& file, const uint8_t key[8]) {
    // Works on a copy of an enciphered table. The lengths and the record count lie in the plain
    // bytes 0..15, and the header's enciphered part starts at 16. Every record is deciphered on
    // its own from its first byte, padding included, and the end-of-file byte is left alone.
    Bytes b = file;
    uint16_t headerLength = LoadLe16(b.data() + dbf::kHeaderLength);
    uint16_t recordLength = LoadLe16(b.data() + dbf::kRecordLength);
    cipher::Decipher(b.data() + 16, dbf::CipheredHeaderLength(headerLength), key);
    uint32_t count = LoadLe32(b.data() + dbf::kRecordCount);
    for (uint32_t i = 0; i < count; ++i)
      cipher::Decipher(b.data() + headerLength + i * recordLength, recordLength, key);
    return b;
  }

  Bytes plain_;
  SecurityFile* admin_ = nullptr;
  std::vector<Opened> opened_;
};

TEST_F(ProtectedDbfTest, ProtectingEnciphersTheHeaderAndEveryPaddedRecord) {
  TestProtection p("SALES", kFields);
  p.SetLevels(5, 3, 2, 1);
  p.SetField(2, 4, 2);
  ASSERT_EQ(Protect(p), 0);
  Bytes file = ReadFile("T.DBF");
  const uint16_t headerLength = LoadLe16(plain_.data() + dbf::kHeaderLength);
  // 129 + 5 * 32 + 1 = 290 bytes, against 129 + 5 * 29 + 1 = 275 for the plain table.
  ASSERT_EQ(file.size(), headerLength + kRecords * kCipherLength + 1u);
  EXPECT_EQ(file.back(), dbf::kEofByte);
  EXPECT_EQ(LoadLe16(file.data() + dbf::kRecordLength), kCipherLength);
  // The mark counts the padding down from 0xFF: 32 - 29 = 3 added bytes give 0xFC, from which the
  // plain record length can be found again.
  EXPECT_EQ(file[dbf::kCipherMark], 0xFF - (kCipherLength - kPlainLength));
  // Bytes 0..15 stay plain: only the record length and the cipher mark change.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + dbf::kRecordLength, plain_.begin()));
  EXPECT_TRUE(std::equal(file.begin() + 12, file.begin() + dbf::kCipherMark, plain_.begin() + 12));
  std::string text(file.begin(), file.end());
  for (const char* plain : {"SALES", "NAME", "CITY", "aaaa", "eeee"}) EXPECT_EQ(text.find(plain), std::string::npos);

  uint8_t key[8];
  Key("SALES", key);
  Bytes back = Deciphered(file, key);
  EXPECT_EQ(std::memcmp(back.data() + dbf::kGroupName, "SALES   ", 8), 0);
  // A level is stored as a mask with one bit for each level that has the right: limit 5 gives bits
  // 0..4, 0x1F, and limit 1 gives 0x01. The order is read, modify, insert, delete.
  EXPECT_EQ(back[dbf::kRightLevels + 0], 0x1F);
  EXPECT_EQ(back[dbf::kRightLevels + 3], 0x01);
  const uint8_t* city = back.data() + 32 + 32;  // the second descriptor
  // CITY was set to read 4 and change 2, hence 0x0F and 0x03. NAME was not set and stays open to
  // all eight levels, 0xFF.
  EXPECT_EQ(city[dbf::kFieldReadMask], 0x0F);
  EXPECT_EQ(city[dbf::kFieldChangeMask], 0x03);
  EXPECT_EQ(back[32 + dbf::kFieldReadMask], 0xFF);
  for (uint32_t i = 0; i < kRecords; ++i) {
    // The strides differ: record 2 starts at 129 + 29 = 158 in the plain table and at 129 + 32 =
    // 161 in the enciphered one.
    const uint8_t* was = plain_.data() + headerLength + i * kPlainLength;
    const uint8_t* now = back.data() + headerLength + i * kCipherLength;
    EXPECT_EQ(std::memcmp(was, now, kPlainLength), 0) << i + 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(now) + kPlainLength, 3), "   ");  // blank padding
  }
}

TEST_F(ProtectedDbfTest, UnprotectingGivesBackTheSameFile) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  // Makes sure the protection did change the file; otherwise the comparison after Unprotect would
  // prove nothing.
  ASSERT_NE(ReadFile("T.DBF"), plain_);
  ASSERT_EQ(Unprotect(), 0);
  EXPECT_EQ(ReadFile("T.DBF"), plain_);
  // Once more: nothing to do for a plain table.
  ASSERT_EQ(Unprotect(), 0);
  EXPECT_EQ(ReadFile("T.DBF"), plain_);
}

TEST_F(ProtectedDbfTest, AnEncipheredTableOpensWithItsKeyOnly) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  CloseAdmin();
  uint8_t key[8], other[8];
  Key("SALES", key);
  Key("HR", other);
  Opened o;
  EXPECT_EQ(OpenTable(&o, other), ErrBadPassword);
  ASSERT_EQ(OpenTable(&o, key), 0);
  EXPECT_EQ(o.file->recordLength, kCipherLength);
  EXPECT_EQ(o.file->enciphered, 1);
  EXPECT_EQ(std::memcmp(o.file->tableKey, key, 8), 0);
  for (uint32_t n = 1; n <= kRecords; ++n) {
    std::string r = RecordText(o.file, n);
    // Record n holds a blank deletion mark and then 28 times the n-th letter, so record 3 is all
    // 'c'. The three padding bytes are cut off before comparing.
    EXPECT_EQ(r.substr(0, kPlainLength), std::string(" ") + std::string(kPlainLength - 1, char('a' + n - 1))) << n;
  }
  // Another open of the object open already, and of the parked object, proves the key again.
  Opened second;
  EXPECT_EQ(OpenTable(&second, other), ErrBadPassword);
  ASSERT_EQ(OpenTable(&second, key), 0);
  EXPECT_EQ(second.file, o.file);
  CloseTable(second);
  CloseTable(o);
  // Closing the last open parks the file object in the cache. The check makes sure that the next
  // two opens meet the parked object and not a fresh one.
  ASSERT_NE(EngineCacheFindParked(Path("T.DBF").c_str(), kCacheClassDbf), nullptr);
  EXPECT_EQ(OpenTable(&o, other), ErrBadPassword);
  ASSERT_EQ(OpenTable(&o, key), 0);
}

TEST_F(ProtectedDbfTest, WithoutAKeyTheOpenLogsIn) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  CloseAdmin();
  Opened o;
  // The context's credentials first, without asking.
  SetCredentials("bob", "SALES", "blue-sky");
  // This answer would fail if it were used, so the successful open and the count of 0 both show
  // that nobody was asked.
  AnswerLogins({LoginOf("x", "x", "x")});
  ASSERT_EQ(OpenTable(&o, nullptr), 0);
  EXPECT_EQ(login_.calls, 0);
  CloseTable(o);
  // Drops the parked file object, so that the next open has to start from the file on disk.
  EngineCacheReleaseClass(kCacheClassDbf);

  // Wrong ones are cleared, and the application is asked, up to three attempts in all.
  SetCredentials("bob", "SALES", "wrong");
  AnswerLogins({LoginOf("bob", "SALES", "still-wrong"), LoginOf("alice", "SALES", "apple-pie")});
  ASSERT_EQ(OpenTable(&o, nullptr), 0);
  // The context's login is the first attempt, the wrong answer the second and alice's the third,
  // which makes two calls.
  EXPECT_EQ(login_.calls, 2);
  EXPECT_EQ(ContextText(kContextUserName), "alice");
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);

  SetCredentials("", "", "");
  AnswerLogins({LoginOf("bob", "SALES", "nope")});
  EXPECT_EQ(OpenTable(&o, nullptr), ErrBadPassword);
  // With no credentials in the context, all three attempts go to the application, so the count is
  // 3 and not 2 as above. AnswerLogins starts the count again.
  EXPECT_EQ(login_.calls, 3);
  EXPECT_EQ(ContextText(kContextPassword), "");

  // A user of another group logs in, but the group's key does not open the table.
  SetCredentials("hank", "HR", "hat");
  EXPECT_EQ(OpenTable(&o, nullptr), ErrBadPassword);

  SetCredentials("", "", "");
  AnswerLogins({LoginOf("alice", "SALES", "apple-pie")}, kCallbackAnswerAbort);
  // An abort ends the login with its own error, although the answer that comes with it holds a
  // valid login.
  EXPECT_EQ(OpenTable(&o, nullptr), ErrLoginCancelled);
  // Texts left empty count as no answer; after three attempts nothing was supplied.
  AnswerLogins({LoginOf("alice", "", "apple-pie")});
  EXPECT_EQ(OpenTable(&o, nullptr), ErrBadPassword);
  EXPECT_EQ(login_.calls, 3);
  // Without a security file there is no login.
  std::remove(SecurityPath().c_str());
  SetCredentials("alice", "SALES", "apple-pie");
  // The credentials are valid, but nothing is left to check them against, so the error is that of
  // a missing file and not of a bad password.
  EXPECT_EQ(OpenTable(&o, nullptr), ErrCannotOpen);
}

TEST_F(ProtectedDbfTest, RecordsAreWrittenEncipheredInBothStrategies) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  uint8_t key[8];
  Key("SALES", key);
  // The second pass works on the table the first one left, so the appended record is number 6 and
  // then number 7.
  for (uint16_t shareMode : {1, 0}) {
    Opened o;
    ASSERT_EQ(OpenTable(&o, key, shareMode), 0);
    DbfFile* f = o.file;
    uint8_t* r = nullptr;
    ASSERT_EQ(f->ops->GetRecordForUpdate(f, 2, &r, 0), 0);
    // A different letter for each pass, so that the second cannot succeed on bytes written by the
    // first.
    const char changed = shareMode ? 'X' : 'Y';
    // The record is changed in place through the pointer, and only while it is held; ReleaseRecord
    // gives it back before the next record is taken.
    std::memset(r + 1, changed, 10);
    ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
    uint32_t first = 0;
    ASSERT_EQ(f->ops->AppendRecords(f, 1, &first), 0);
    ASSERT_EQ(f->ops->GetRecordForUpdate(f, first, &r, 0), 0);
    // Blanks the whole new record first, because the next line leaves out the deletion mark and
    // the padding.
    std::memset(r, ' ', f->recordLength);
    std::memset(r + 1, changed, kPlainLength - 1);
    ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
    ASSERT_EQ(f->ops->Flush(f), 0);
    // Read through the same object after the flush: enciphering for the disk must not leave
    // enciphered bytes in what later reads get.
    EXPECT_EQ(RecordText(f, 2).substr(1, 10), std::string(10, changed));
    CloseTable(o);
    EngineCacheReleaseClass(kCacheClassDbf);

    Bytes file = ReadFile("T.DBF");
    const uint32_t count = LoadLe32(file.data() + dbf::kRecordCount);
    EXPECT_EQ(count, first);
    // The header is 32 bytes, 32 for each descriptor and a closing byte, 129 in all. With six
    // records the file has 129 + 192 + 1 = 322 bytes.
    EXPECT_EQ(file.size(), 32u * (kFields + 1) + 1 + count * kCipherLength + 1);
    std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find(std::string(10, changed)), std::string::npos);
    Bytes back = Deciphered(file, key);
    const uint16_t headerLength = LoadLe16(file.data() + dbf::kHeaderLength);
    std::string second(back.begin() + headerLength + kCipherLength, back.begin() + headerLength + 2 * kCipherLength);
    EXPECT_EQ(second.substr(1, 10), std::string(10, changed));
    EXPECT_EQ(second.substr(11, 12), std::string(12, 'b'));
    // The last record ends just before the end-of-file byte, which is why 1 is taken off both
    // ends.
    std::string last(back.end() - 1 - kCipherLength, back.end() - 1);
    EXPECT_EQ(last.substr(1, kPlainLength - 1), std::string(kPlainLength - 1, changed));
    // The header's enciphered part deciphers as before: only bytes 0..15 were written.
    EXPECT_EQ(std::memcmp(back.data() + dbf::kGroupName, "SALES   ", 8), 0);
  }
}

// Records that straddle two cache blocks, enciphered: each is assembled, deciphered and
// written back across the boundary.
TEST_F(ProtectedDbfTest, StraddlingRecordsGoThroughTheCipherWhole) {
  // 95 characters and the deletion mark make 96 bytes, already a multiple of 4, so the cipher adds
  // no padding and the offsets below can be worked out by hand.
  std::vector<dbf::NewField> fields = {{"TEXT", PhysCharacter, 95, 0, 0}};
  WriteFile("T.DBF", MakeTable(fields, 100));
  TestProtection p("SALES", 1);
  ASSERT_EQ(Protect(p), 0);
  uint8_t key[8];
  Key("SALES", key);
  Opened o;
  ASSERT_EQ(OpenTable(&o, key), 0);
  DbfFile* f = o.file;
  ASSERT_EQ(f->recordLength, 96);
  // Header 65 bytes: record 43 runs from 4097 - 96 ... across 4096.
  for (uint32_t n = 1; n <= 100; ++n) ASSERT_EQ(RecordText(f, n)[5], char('a' + (n - 1) % 26)) << n;
  uint8_t* r = nullptr;
  // 4031 / 96 is 41, plus 1 makes 42. That record starts at 65 + 41 * 96 = 4001 and ends with byte
  // 4096, so 95 of its bytes lie in the first block and one in the second.
  const uint32_t straddling = (4096 - 65) / 96 + 1;
  ASSERT_EQ(f->ops->GetRecordForUpdate(f, straddling, &r, 0), 0);
  std::memset(r + 1, 'Z', 95);
  ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
  ASSERT_EQ(f->ops->Flush(f), 0);
  EXPECT_EQ(RecordText(f, straddling).substr(1, 95), std::string(95, 'Z'));
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);
  Bytes back = Deciphered(ReadFile("T.DBF"), key);
  std::string record(back.begin() + 65 + (straddling - 1) * 96, back.begin() + 65 + straddling * 96);
  EXPECT_EQ(record.substr(1, 95), std::string(95, 'Z'));
}

// The batch read hands out an enciphered table's records deciphered, and the bulk append
// enciphers the records it writes, in both strategies; pack and empty refuse the table.
TEST_F(ProtectedDbfTest, BlockReadsAndWritesGoThroughTheCipher) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  uint8_t key[8];
  Key("SALES", key);
  for (uint16_t shareMode : {1, 0}) {
    Opened o;
    ASSERT_EQ(OpenTable(&o, key, shareMode), 0);
    DbfFile* f = o.file;
    std::vector<std::string> want;
    // The single-record reads serve as the reference for what the batch read must return.
    for (uint32_t n = 1; n <= f->recordCount; ++n) want.push_back(RecordText(f, n));
    const char mark = shareMode ? 'P' : 'Q';
    std::string added(f->recordLength, ' ');
    std::memset(added.data() + 1, mark, kPlainLength - 1);
    uint32_t first = 0, count = 2;
    // Appending only adds the records; WriteNewRecords then fills them from first on. Its count
    // goes in as the number to write and is checked afterwards as the number written.
    ASSERT_EQ(f->ops->AppendRecords(f, 2, &first), 0);
    const std::string block = added + added;
    ASSERT_EQ(f->ops->WriteNewRecords(f, &first, reinterpret_cast<const uint8_t*>(block.data()), &count, nullptr), 0);
    EXPECT_EQ(count, 2u);
    want.push_back(added);
    want.push_back(added);
    // Room for 20 records is more than the table holds, so the batch runs into the end. It then
    // returns ErrEndOfTable and still delivers what it read: 7 records in the first pass, 9 in the
    // second.
    std::vector<uint8_t> out(static_cast<size_t>(f->recordLength) * 20);
    uint32_t at = 1, got = 20;
    uint16_t stale = 0, stopped = 0;
    EXPECT_EQ(f->ops->ReadRecordBatch(f, 1, nullptr, &at, &got, out.data(), nullptr, nullptr, 0, &stale, &stopped),
              ErrEndOfTable);
    ASSERT_EQ(got, want.size());
    for (uint32_t i = 0; i < got; ++i)
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + i * f->recordLength, f->recordLength), want[i]) << i;
    // Both calls must refuse the table and leave it usable: the flush and the checks of the file
    // come after them.
    EXPECT_EQ(f->ops->Pack(f, 0, 0), ErrNotSupported);
    EXPECT_EQ(f->ops->Zap(f), ErrNotSupported);
    ASSERT_EQ(f->ops->Flush(f), 0);
    CloseTable(o);
    EngineCacheReleaseClass(kCacheClassDbf);
    const Bytes file = ReadFile("T.DBF");
    EXPECT_EQ(std::string(file.begin(), file.end()).find(std::string(kPlainLength - 1, mark)), std::string::npos)
        << "the new records are enciphered";
    const Bytes back = Deciphered(file, key);
    std::string last(back.end() - 1 - kCipherLength, back.end() - 1);
    EXPECT_EQ(last.substr(1, kPlainLength - 1), std::string(kPlainLength - 1, mark));
  }
}

TEST_F(ProtectedDbfTest, TheSameGroupChangesLevelsAndMasksInPlace) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  Bytes before = ReadFile("T.DBF");
  p.SetLevels(4, 4, 1, 1);
  p.SetField(3, 2, 0);
  ASSERT_EQ(Protect(p), 0);
  Bytes after = ReadFile("T.DBF");
  const uint16_t headerLength = LoadLe16(before.data() + dbf::kHeaderLength);
  ASSERT_EQ(after.size(), before.size());
  // The key comes from the group and stays the same, so the records keep their enciphered bytes
  // and only the header may differ.
  EXPECT_TRUE(std::equal(after.begin() + headerLength, after.end(), before.begin() + headerLength));
  uint8_t key[8];
  Key("SALES", key);
  Bytes back = Deciphered(after, key);
  EXPECT_EQ(back[dbf::kRightLevels + 0], 0x0F);
  EXPECT_EQ(back[dbf::kRightLevels + 2], 0x01);
  // Field 3 was set to read 2 and change 0: the read mask has bits 0 and 1, 0x03, and the change
  // mask is empty, so no level may change it.
  EXPECT_EQ(back[32 + 2 * 32 + dbf::kFieldReadMask], 0x03);
  EXPECT_EQ(back[32 + 2 * 32 + dbf::kFieldChangeMask], 0x00);

  ProtectionRecord got{};
  std::vector<FieldRightItem> level2(kFields);
  // The caller supplies the array for the level it asks about. levels counts from 0, so index 1 is
  // level 2.
  got.levels[1].fields = level2.data();
  ASSERT_EQ(Admin()->ops->GetTableProtection(Admin(), Path("T.DBF").c_str(), &got), 0);
  EXPECT_STREQ(got.groupName, "SALES");
  EXPECT_EQ(got.readLevel, 4);
  EXPECT_EQ(got.insertLevel, 1);
  // Level 2 is within the read limit of 2 but above the change limit of 0, which makes read-only.
  EXPECT_EQ(level2[2].right, kProtectReadOnly);
  EXPECT_EQ(level2[0].right, kProtectFull);
}

TEST_F(ProtectedDbfTest, AnotherGroupEnciphersTheTableAgainUnderItsKey) {
  TestProtection sales("SALES", kFields);
  ASSERT_EQ(Protect(sales), 0);
  TestProtection hr("HR", kFields);
  ASSERT_EQ(Protect(hr), 0);
  uint8_t salesKey[8], hrKey[8];
  Key("SALES", salesKey);
  Key("HR", hrKey);
  Opened o;
  // The first group's key must stop working as soon as the table belongs to the second.
  EXPECT_EQ(OpenTable(&o, salesKey), ErrBadPassword);
  ASSERT_EQ(OpenTable(&o, hrKey), 0);
  EXPECT_EQ(RecordText(o.file, 3).substr(1, 5), "ccccc");
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);
  // ProtectTable refuses a table that is open, so it is closed and dropped from the cache before
  // this call.
  ASSERT_EQ(Unprotect(), 0);
  EXPECT_EQ(ReadFile("T.DBF"), plain_);
}

TEST_F(ProtectedDbfTest, WhatProtectTableRefuses) {
  TestProtection p("SALES", kFields);
  // A user may not change a table's rights.
  void* object = nullptr;
  // No administrator password is given, so this object has only a user's rights. Alice's valid
  // login does not change that, neither for setting a protection nor for removing one.
  ASSERT_EQ(OpenSecurityFileSlot(nullptr, SecurityPath().c_str(), nullptr, &object), 0);
  auto* user = static_cast<SecurityFile*>(object);
  SetCredentials("alice", "SALES", "apple-pie");
  EXPECT_EQ(user->ops->ProtectTable(user, Path("T.DBF").c_str(), &p.record), ErrNoTableRight);
  ProtectionRecord none{};
  EXPECT_EQ(user->ops->ProtectTable(user, Path("T.DBF").c_str(), &none), ErrNoTableRight);
  user->ops->Close(user);
  EXPECT_EQ(ReadFile("T.DBF"), plain_);

  // Not while the table is open elsewhere.
  Opened o;
  // The table is still plain, so it opens with neither a key nor a login.
  ASSERT_EQ(OpenTable(&o, nullptr, 0), 0);
  EXPECT_EQ(Protect(p), ErrTableShared);
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);

  TestProtection bad("SALES", kFields);
  // Levels run from 1 to 8, so 9 is out of range.
  bad.record.readLevel = 9;
  EXPECT_EQ(Protect(bad), ErrBadProtection);
  TestProtection longGroup("SALES", kFields);
  // Fills the whole array and leaves no terminating zero, so the length check must not read past
  // the array's end.
  std::memset(longGroup.record.groupName, 'G', sizeof longGroup.record.groupName);
  EXPECT_EQ(Protect(longGroup), ErrBadProtection);
  EXPECT_EQ(ReadFile("T.DBF"), plain_);

  // Only the level-4 memo file has an enciphered form.
  std::vector<dbf::NewField> memo = {{"NOTE", PhysMemo, 10, 0, 0}};
  Bytes table = MakeTable(memo, 0);
  // The version byte says that the memo file beside the table is of the older form, which is what
  // has to cause the refusal.
  table[dbf::kVersion] = dbf::kVersionDbt3;
  WriteFile("M.DBF", table);
  Bytes memoFile(512, 0);
  // The first bytes of a memo file hold the number of the next free block; 1 means that there is
  // only the header block.
  memoFile[0] = 1;
  WriteFile("M.DBT", memoFile);
  TestProtection one("SALES", 1);
  EXPECT_EQ(Admin()->ops->ProtectTable(Admin(), Path("M.DBF").c_str(), &one.record), ErrIncompatibleForm);
  EXPECT_EQ(ReadFile("M.DBF"), table);
  EXPECT_EQ(ReadFile("M.DBT"), memoFile);
}

TEST_F(ProtectedDbfTest, AFailedRewriteLeavesTheTableAsItWas) {
  TestProtection p("SALES", kFields);
  // The new table is written to a temporary file first. The limit lets that write begin and then
  // fail, at a point where the table itself must still be untouched.
  host::FailWritesAfter("__PRT000.TMP", 100);
  EXPECT_EQ(Protect(p), ErrWriteFailed);
  host::ClearWriteFailure();
  EXPECT_EQ(ReadFile("T.DBF"), plain_);
  EXPECT_NE(access(Path("__PRT000.TMP").c_str(), F_OK), 0);
  // The same call now succeeds, so the failed attempt has left nothing behind that gets in its
  // way.
  ASSERT_EQ(Protect(p), 0);
  Bytes protectedFile = ReadFile("T.DBF");
  // Removing the protection is a rewrite too. Here it fails from the start, and the enciphered
  // table has to stay as it was.
  host::FailWritesAfter("__PRT000.TMP", 0);
  EXPECT_EQ(Unprotect(), ErrWriteFailed);
  host::ClearWriteFailure();
  EXPECT_EQ(ReadFile("T.DBF"), protectedFile);
}

// With a memo file and a production index, three files are written beside the table (memo,
// index, table, in that order of their temporary names): a failed write in any of them leaves
// all three as they were, and no temporary file behind.
TEST_F(ProtectedDbfTest, AFailedRewriteOfAnyCompanionLeavesEveryFileAsItWas) {
  for (const char* ext : {"DBF", "MDX"})
    std::filesystem::copy_file(testenv::FixturesDir() + "/index/STAFF." + ext, Path(std::string("STAFF.") + ext));
  std::vector<std::string> notes(200);
  // Every third record gets a note, of 6 characters at first and 206 at record index 198; the
  // others stay empty. The memo file so holds notes of many lengths with gaps between their
  // owners.
  for (size_t i = 0; i < notes.size(); i += 3) notes[i] = "note " + std::to_string(i) + std::string(i, '+');
  testenv::AddMemoField(Path("STAFF.DBF"), Path("STAFF.DBT"), notes);
  const std::vector<std::string> files = {"STAFF.DBF", "STAFF.DBT", "STAFF.MDX"};
  std::vector<Bytes> before;
  for (const std::string& f : files) before.push_back(ReadFile(f));
  TestProtection p("SALES", 6);
  // A failure in the last file is the hardest case: the first two are complete by then and still
  // have to be thrown away.
  for (const char* failing : {"__PRT000.TMP", "__PRT001.TMP", "__PRT002.TMP"}) {
    SCOPED_TRACE(failing);
    host::FailWritesAfter(failing, 700);
    EXPECT_EQ(Admin()->ops->ProtectTable(Admin(), Path("STAFF.DBF").c_str(), &p.record), ErrWriteFailed);
    host::ClearWriteFailure();
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadFile(files[i]), before[i]) << files[i];
    for (const char* temp : {"__PRT000.TMP", "__PRT001.TMP", "__PRT002.TMP"})
      EXPECT_NE(access(Path(temp).c_str(), F_OK), 0) << temp;
  }
  ASSERT_EQ(Admin()->ops->ProtectTable(Admin(), Path("STAFF.DBF").c_str(), &p.record), 0);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_NE(ReadFile(files[i]), before[i]) << files[i];
  // Under another group's key and back to plain, the index comes out byte for byte as it was.
  TestProtection other("HR", 6);
  ASSERT_EQ(Admin()->ops->ProtectTable(Admin(), Path("STAFF.DBF").c_str(), &other.record), 0);
  ProtectionRecord none{};
  ASSERT_EQ(Admin()->ops->ProtectTable(Admin(), Path("STAFF.DBF").c_str(), &none), 0);
  // before follows the order of files, so index 2 is the MDX file.
  EXPECT_EQ(ReadFile("STAFF.MDX"), before[2]);
}

TEST_F(ProtectedDbfTest, TheRewrittenTableKeepsItsPermissions) {
  // The rewrite puts a newly written file in the table's place, so the permissions have to be
  // carried over on purpose. The mask 07777 leaves out the file type bits that stat returns as
  // well.
  ASSERT_EQ(chmod(Path("T.DBF").c_str(), 0640), 0);
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  struct stat st;
  ASSERT_EQ(stat(Path("T.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(Unprotect(), 0);
  ASSERT_EQ(stat(Path("T.DBF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The production flag lies in the enciphered part: it is rewritten with the descriptors, never
// with the plain bytes 0..15.
TEST_F(ProtectedDbfTest, TagFlagsOfAnEncipheredTableRewriteTheWholeHeader) {
  TestProtection p("SALES", kFields);
  p.SetField(1, 3, 1);
  ASSERT_EQ(Protect(p), 0);
  uint8_t key[8];
  Key("SALES", key);
  Opened o;
  ASSERT_EQ(OpenTable(&o, key), 0);
  DbfFile* f = o.file;
  // Set directly in the file object, in place of what building an index would do; WriteTagFlags
  // has to carry both values to the disk. tagFlags counts from 0, so index 1 is the second field.
  f->hasProductionIndex = 1;
  f->tagFlags[1] = 1;
  ASSERT_EQ(f->ops->WriteTagFlags(f, 0), 0);
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);
  Bytes back = Deciphered(ReadFile("T.DBF"), key);
  EXPECT_EQ(back[dbf::kProductionFlag], 1);
  EXPECT_EQ(back[32 + 32 + dbf::kFieldTagFlag], 1);
  EXPECT_EQ(back[32 + dbf::kFieldTagFlag], 0);
  // Limits 3 and 1 give 0x07 and 0x01. They share the rewritten descriptors with the tag flags and
  // must come through unchanged.
  EXPECT_EQ(back[32 + dbf::kFieldReadMask], 0x07);
  EXPECT_EQ(back[32 + dbf::kFieldChangeMask], 0x01);
  EXPECT_EQ(std::memcmp(back.data() + dbf::kGroupName, "SALES   ", 8), 0);
}

// Header bytes that decipher to what no table holds mean another key; a record length the
// cipher cannot work on is corrupt.
TEST_F(ProtectedDbfTest, DamagedEncipheredHeadersAreRefused) {
  TestProtection p("SALES", kFields);
  ASSERT_EQ(Protect(p), 0);
  CloseAdmin();
  Bytes good = ReadFile("T.DBF");
  uint8_t key[8];
  Key("SALES", key);
  Opened o;

  Bytes b = Deciphered(good, key);
  b[dbf::kProductionFlag] = 2;
  uint16_t headerLength = LoadLe16(b.data() + dbf::kHeaderLength);
  // Deciphered also made the records plain, and only the header is enciphered again. That is
  // enough here, since the open has to be refused on the header alone.
  dbf::EncipherHeader(b.data(), headerLength, key);
  WriteFile("T.DBF", b);
  EXPECT_EQ(OpenTable(&o, key), ErrBadPassword);

  b = Deciphered(good, key);
  // 0x05 has the bits of levels 1 and 3 but not of 2. A limit always gives an unbroken run from
  // bit 0, such as 0x03 or 0x07, so no protection writes this mask.
  b[dbf::kRightLevels + 1] = 0x05;
  dbf::EncipherHeader(b.data(), headerLength, key);
  WriteFile("T.DBF", b);
  EXPECT_EQ(OpenTable(&o, key), ErrBadPassword);

  b = good;
  // The record length lies in the plain part and needs no enciphering. 30 is not a multiple of 4,
  // and this is reported as a corrupt header and not as a wrong key.
  StoreLe16(b.data() + dbf::kRecordLength, 30);
  WriteFile("T.DBF", b);
  EXPECT_EQ(OpenTable(&o, key), ErrHeaderCorrupt);
  // None of the refused opens may leave a file object behind in the registry.
  EXPECT_EQ(XBFINDOBJ(Path("T.DBF").c_str(), kRegistryDbfFile), 0u);
}

// A table enciphered by the second implementation of the cipher, from the format's rules
// (tests/fixtures/protected/make_protected_fixture.py).
TEST_F(ProtectedDbfTest, ATableEncipheredElsewhereFromTheRulesOpens) {
  Bytes fixture;
  {
    std::ifstream in(testenv::FixturesDir() + "/protected/SALES.DBF", std::ios::binary);
    fixture.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A fixture that could not be read comes out empty, and the test stops here.
  ASSERT_FALSE(fixture.empty());
  WriteFile("T.DBF", fixture);
  // The key is given outright and not derived by Key(), so the open depends on the table's bytes
  // alone and not on this test's security file.
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  Opened o;
  ASSERT_EQ(OpenTable(&o, key), 0);
  DbfFile* f = o.file;
  ASSERT_EQ(f->fieldCount, 2);
  EXPECT_STREQ(f->nativeDescs[1].name, "CITY");
  EXPECT_EQ(RecordText(f, 1), " Ann       Oslo     ");
  EXPECT_EQ(RecordText(f, 3), " Cid       Lima     ");
  ProtectionRecord p{};
  std::vector<FieldRightItem> level3(2), level4(2);
  p.levels[2].fields = level3.data();
  p.levels[3].fields = level4.data();
  ASSERT_EQ(f->ops->GetProtection(f, &p, nullptr), 0);
  EXPECT_STREQ(p.groupName, "SALES");
  EXPECT_EQ(p.readLevel, 6);
  EXPECT_EQ(p.modifyLevel, 3);
  EXPECT_EQ(p.deleteLevel, 1);
  EXPECT_EQ(level3[1].right, kProtectFull);
  // CITY is full at level 3 and closed at 4, so both its limits are 3. NAME stays full at level 4
  // although the table's modify limit is 3: field rights are reported without regard to the
  // table's.
  EXPECT_EQ(level4[1].right, kProtectNone);
  EXPECT_EQ(level4[0].right, kProtectFull);
  // Differs from the right key in one bit of the last byte, and that must be enough for a refusal.
  const uint8_t wrong[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEE};
  CloseTable(o);
  EngineCacheReleaseClass(kCacheClassDbf);
  EXPECT_EQ(OpenTable(&o, wrong), ErrBadPassword);
}

}  // namespace
}  // namespace sectest
