/*
 * Runs cursor tests against real files in a directory, with the engine state a cursor needs around
 * them. SetUp loads the language driver and lock manager into g_driver; TearDown closes the
 * cursors OpenOk recorded, then releases cached files and the lock manager. Tables are built as
 * byte images and rewritten whole, so a test can change what is on disk between calls. A second
 * session can stand in for another client, and a callback handler gives the answers set in
 * prompt_.
 */
#include "cursor_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "abi/byte_order.h"
#include "callbacks.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "module/dispatch_template.h"
#include "module/startup.h"
#include "sessions.h"
#include "settings.h"
#include "storage/lock/lock_manager.h"

namespace cursortest {

TestDatabase::TestDatabase(std::string dir) : dir_(std::move(dir)) {
  ops_.ExpandName = Expand;
  db_.base.ops = &ops_;
  db_.owner = this;
}

// Gets back to the TestDatabase by casting the engine's pointer to Db, so base has to stay at the
// start of Db. "CUST.DBF" becomes dir_ + "/CUST.DBF", while a name starting with a slash is kept.
// The copy includes the NUL, so out needs room for kMaxPath + 1 bytes.
Result TestDatabase::Expand(EngineDatabase* db, const char* name, char* out) {
  const TestDatabase* self = reinterpret_cast<Db*>(db)->owner;
  std::string path = name[0] == '/' ? std::string(name) : self->dir_ + "/" + name;
  if (path.size() > kMaxPath) return ErrInvalidFileName;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

OtherClient::OtherClient() : previous_(host::CurrentSession()), client_(host::CreateSession()) {
  host::SelectSession(client_);
}

// Switches back before destroying, so the session being destroyed is not the selected one, even if
// the test never called Leave.
OtherClient::~OtherClient() {
  host::SelectSession(previous_);
  host::DestroySession(client_);
}

void OtherClient::Leave() { host::SelectSession(previous_); }
void OtherClient::Enter() { host::SelectSession(client_); }

// Needs g_driver.langDriver to be loaded already, as SetUp does. g_driver.current keeps the bare
// pointer, so the caller's object must outlive its use there.
void StartDriverObject(DriverObject* driver) {
  driver->dispatchTable = &kDispatchTable;
  driver->self = driver;
  std::strcpy(driver->typeName, "VELLO");
  std::strcpy(driver->langDriverName, "VL437US0");
  driver->langDriver = g_driver.langDriver;
  driver->mdxBlockSize = 1024;
  driver->localShare = -1;
  g_driver.current = driver;
  BuildIdentifierSets(g_driver.langDriver);
}

std::vector<dbf::NewField> KnownFields() {
  return {{"NAME", PhysCharacter, 10, 0, 0},
          {"AMOUNT", PhysNumeric, 8, 2, 0},
          {"FLAG", PhysLogical, 1, 0, 0},
          {"DAY", PhysDate, 8, 0, 0}};
}

void CursorTest::SetUp() {
  host::ResetSettings();
  host::ClearCallbackHandlers();
  SetSessionWord(0);
  ASSERT_EQ(EngineLdOpenDefault(&g_driver.langDriver), 0);
  ASSERT_EQ(LockManagerCreate(0, 1, 1, &g_driver.lockManager), 0);
}

void CursorTest::TearDown() {
  // Calls CloseCursor directly because Close erases from cursors_, which would break this loop.
  for (TableCursor* c : cursors_) CloseCursor(c);
  cursors_.clear();
  // Parked file objects go now, while the test's files still exist.
  EngineCacheReleaseClass(kCacheClassIndex);
  EngineCacheReleaseClass(kCacheClassDbf);
  g_driver.lockManager->ops->Destroy(g_driver.lockManager);
  g_driver.lockManager = nullptr;
  host::ClearCallbackHandlers();
  SetSessionWord(0);
}

// Writes a table of blank records. The last byte of the empty image comes off, the records go in
// as spaces and the end-of-file byte follows them; two records of 28 bytes add 56 spaces. The
// header's record count is then patched to match.
void CursorTest::WriteTable(const std::string& name, const std::vector<dbf::NewField>& fields, uint32_t records,
                            uint8_t productionFlag, uint16_t level) {
  Bytes b(dbf::NewFileSize(static_cast<uint16_t>(fields.size())));
  ASSERT_EQ(dbf::BuildNewTable(fields.data(), static_cast<uint16_t>(fields.size()), level, 0, productionFlag, 2026, 12,
                               22, b.data(), b.size()),
            0);
  const uint16_t recordLength = LoadLe16(b.data() + dbf::kRecordLength);
  b.pop_back();
  b.insert(b.end(), static_cast<size_t>(records) * recordLength, ' ');
  b.push_back(dbf::kEofByte);
  StoreLe32(b.data() + dbf::kRecordCount, records);
  WriteFile(name, b);
}

bool CursorTest::Exists(const std::string& name) const {
  struct stat st;
  return stat(Path(name).c_str(), &st) == 0;
}

Bytes CursorTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void CursorTest::WriteFile(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Record numbers start at 1, so record 2 lies one record length past the header. The text must
// include the deletion byte and fill the record exactly, or its neighbours would be damaged. A
// missing file reads as empty and fails the first size check.
void CursorTest::PutRecord(const std::string& name, uint32_t recNo, const std::string& record) const {
  Bytes b = ReadFile(name);
  ASSERT_GE(b.size(), dbf::kHeaderSize);
  const uint16_t headerLength = LoadLe16(b.data() + dbf::kHeaderLength);
  const uint16_t recordLength = LoadLe16(b.data() + dbf::kRecordLength);
  ASSERT_EQ(record.size(), recordLength);
  const size_t at = headerLength + size_t{recordLength} * (recNo - 1);
  ASSERT_LE(at + recordLength, b.size());
  std::memcpy(b.data() + at, record.data(), recordLength);
  WriteFile(name, b);
}

// Does not record the cursor in cursors_, so a test that opens one successfully this way has to
// close it.
Result CursorTest::Open(const std::string& name, TableCursor** cursor, uint16_t openMode, uint16_t shareMode,
                        uint16_t translationMode, uint16_t temporary) {
  return OpenTableCursor(db_.object(), 0x51, name.c_str(), "VELLO", openMode, shareMode, translationMode, temporary,
                         cursor);
}

TableCursor* CursorTest::OpenOk(const std::string& name, uint16_t openMode, uint16_t shareMode,
                                uint16_t translationMode, uint16_t temporary) {
  TableCursor* c = nullptr;
  EXPECT_EQ(Open(name, &c, openMode, shareMode, translationMode, temporary), 0) << name;
  if (c) cursors_.push_back(c);
  return c;
}

// Takes the cursor off the list first, so TearDown does not close it a second time.
Result CursorTest::Close(TableCursor* c) {
  for (auto it = cursors_.begin(); it != cursors_.end(); ++it) {
    if (*it == c) {
      cursors_.erase(it);
      break;
    }
  }
  return CloseCursor(c);
}

void CursorTest::AnswerPrompts() {
  host::SetCallbackHandler(
      kCallbackInputRequest,
      [](void* context, const host::CallbackInvocation& call, uint16_t* answer) -> Result {
        auto* p = static_cast<Prompt*>(context);
        ++p->calls;
        auto* block = reinterpret_cast<InputRequestBlock*>(call.data);
        // Copied before the answer is written, so lastBlock shows the request as it arrived. A
        // non-zero fail returns next, leaving block and answer untouched.
        p->lastBlock = *block;
        if (p->fail) return p->fail;
        block->selected = p->choice;
        if (p->clearRemember) block->remember = 0;
        *answer = p->answer;
        return 0;
      },
      &prompt_);
}

uint32_t CursorTest::SessionWord() const { return LoadLe32(host::CurrentContext() + kContextRememberedAnswers); }

void CursorTest::SetSessionWord(uint32_t word) { StoreLe32(host::CurrentContext() + kContextRememberedAnswers, word); }

// Takes the record by value, so whatever the blob calls write into it stays out of the caller's
// copy. An empty blob skips GetBlob but is still freed.
std::string BlobValueOf(TableCursor* c, Bytes record, uint16_t field) {
  EXPECT_EQ(c->ops->OpenBlob(c, record.data(), field, 1), 0);
  uint32_t size = 0;
  EXPECT_EQ(c->ops->GetBlobSize(c, record.data(), field, &size), 0);
  std::string value(size, '\0');
  uint32_t count = 0;
  if (size) {
    EXPECT_EQ(c->ops->GetBlob(c, record.data(), field, 0, size, value.data(), &count), 0);
  }
  EXPECT_EQ(c->ops->FreeBlob(c, record.data(), field), 0);
  return value;
}

}  // namespace cursortest
