// The security file through dispatch slots 33 and 34 and the operations of the object they
// hand out, under the Engine's lock; Secret.
#include "orval/security.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include "abi/security_file.h"
#include "engine_impl.h"

namespace orval {

// The public limits are the record's field sizes less one byte for the NUL. A change on one side
// alone stops the build.
static_assert(kLevels == kLevelCount && kMaxPassword == sizeof(UserRecord::password) - 1 &&
              kMaxUserName == sizeof(UserRecord::userName) - 1 && kMaxGroupName == sizeof(UserRecord::groupName) - 1);
// Protect and GetProtection cast between the two sets of rights without a table, which is right
// only while the values agree.
static_assert(static_cast<uint16_t>(FieldRight::None) == kProtectNone &&
              static_cast<uint16_t>(FieldRight::ReadOnly) == kProtectReadOnly &&
              static_cast<uint16_t>(FieldRight::Full) == kProtectFull);

// The volatile pointer keeps the compiler from dropping writes to memory that is about to be
// freed. A length of 0 touches nothing.
void WipeBytes(void* data, size_t n) {
  volatile auto* p = static_cast<volatile char*>(data);
  for (size_t i = 0; i < n; ++i) p[i] = 0;
}

// Takes over the buffer itself, so no second copy of the secret arises.
Secret::Secret(Secret&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

Secret& Secret::operator=(Secret&& other) noexcept {
  // Without this test, moving a secret onto itself would wipe it. Otherwise the old bytes are
  // wiped before their buffer is given up.
  if (this != &other) {
    Clear();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

void Secret::Assign(std::string_view text) {
  Clear();
  // Room for the text and its NUL is reserved first, 4 bytes for abc, so that push_back does not
  // move the bytes and leave an unwiped copy behind. The text must not point into this same
  // secret, which has just been wiped.
  bytes_.reserve(text.size() + 1);
  bytes_.assign(text.begin(), text.end());
  bytes_.push_back(0);
}

void Secret::Clear() {
  // Covers the whole buffer, not just the part in use; clear then keeps the buffer for the next
  // Assign.
  WipeBytes(bytes_.data(), bytes_.capacity());
  bytes_.clear();
}

namespace {

// The engine's side of the object: the head through which its operations are reached.
SecurityFileHead* Head(void* object) { return static_cast<SecurityFileHead*>(object); }
const SecurityFileOps* Ops(void* object) { return Head(object)->ops; }
::SecurityFile* Obj(void* object) { return static_cast<::SecurityFile*>(object); }

// Copies text into a record's field; false when it does not fit with its NUL.
template <size_t N>
bool Put(char (&field)[N], std::string_view text) {
  // One byte is kept for the NUL, so a field of 9 bytes takes 8 characters. An inner NUL is
  // refused because a reader would stop there.
  if (text.size() >= N || text.find('\0') != std::string_view::npos) return false;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  return true;
}

template <size_t N>
std::string Text(const char (&field)[N]) {
  // The length is bounded by the field, so a field filled to its last byte without a NUL is still
  // read correctly.
  return std::string(field, strnlen(field, N));
}

// A user record that wipes itself: it may carry a password either way.
struct WipedUser {
  UserRecord record{};
  ~WipedUser() { WipeBytes(&record, sizeof record); }
};

bool FillNames(UserRecord* r, const std::string& name, const std::string& group) {
  return Put(r->userName, name) && Put(r->groupName, group);
}

// The password is not carried over into the User.
User UserOf(const UserRecord& r) {
  User u;
  u.number = r.entryNumber;
  u.name = Text(r.userName);
  u.group = Text(r.groupName);
  u.fullName = Text(r.fullName);
  u.level = r.level;
  return u;
}

// A table's path as the driver takes it: the full path, so that its reports name the file.
std::string FullPath(const std::string& path) {
  // The error code form does not throw; on failure the path is used as it was given.
  std::error_code e;
  std::filesystem::path full = std::filesystem::absolute(path, e).lexically_normal();
  return e ? path : full.string();
}

// Field-right arrays large enough for any table (the driver reads one item per field, and a
// table has at most this many fields).
constexpr size_t kMostFields = 1024;

// One block holds the items of all levels, 1024 to a level, so the second level starts at item
// 1024. The records keep bare pointers into it, so it must outlive the driver call.
struct RightsArrays {
  std::vector<FieldRightItem> items = std::vector<FieldRightItem>(kLevelCount * kMostFields);
  FieldRightItem* Level(size_t k) { return items.data() + k * kMostFields; }
};

}  // namespace

// Enters itself in the engine's list, which CloseObject undoes. The engine's mutex must be held,
// as it is in OpenObject.
SecurityFile::SecurityFile(Engine* engine, void* object, std::string path, bool administrator)
    : engine_(engine), object_(object), path_(std::move(path)), administrator_(administrator) {
  engine_->impl_->securityFiles.push_back(this);
}

SecurityFile::~SecurityFile() { static_cast<void>(Close()); }

std::string SecurityFile::PathIn(const std::string& directory) {
  // An empty directory gives the bare file name, which is then relative to the current directory.
  if (directory.empty()) return kSecurityFileName;
  return directory.back() == '/' ? directory + kSecurityFileName : directory + "/" + kSecurityFileName;
}

// Shared by Create, Open and OpenForUser. A null password means opening for a user, and the object
// remembers which it was in administrator_. On failure *file stays empty.
Status SecurityFile::OpenObject(Engine* engine, const std::string& path, const Secret* adminPassword, bool create,
                                bool loginRequired, std::unique_ptr<SecurityFile>* file) {
  if (!engine || !file) return Status(Code::InvalidParameter);
  file->reset();
  const std::string full = FullPath(path);
  // The driver gets a C string, which an inner NUL would cut to a different path.
  if (full.empty() || full.find('\0') != std::string::npos) return Status(Code::InvalidFileName, {}, path);
  std::lock_guard lock(engine->impl_->mutex);
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  void* object = nullptr;
  const char* password = adminPassword ? adminPassword->c_str() : nullptr;
  DriverObject* driver = engine->impl_->object;
  Result r = create ? engine->impl_->slots()->CreateSecurityFile(driver, full.c_str(), password, loginRequired ? 1 : 0,
                                                                 &object)
                    : engine->impl_->slots()->OpenSecurityFile(driver, full.c_str(), password, &object);
  if (r) {
    // A path named by the driver is kept, as it may be another file; otherwise the path opened is
    // reported.
    Status failed = engine->DriverFailure(r);
    return Status(Code{r}, failed.message(), failed.path().empty() ? full : failed.path());
  }
  file->reset(new SecurityFile(engine, object, full, adminPassword != nullptr));
  return Status();
}

Status SecurityFile::Create(Engine* engine, const std::string& path, const Secret& adminPassword, bool loginRequired,
                            std::unique_ptr<SecurityFile>* file) {
  return OpenObject(engine, path, &adminPassword, true, loginRequired, file);
}

Status SecurityFile::Open(Engine* engine, const std::string& path, const Secret& adminPassword,
                          std::unique_ptr<SecurityFile>* file) {
  return OpenObject(engine, path, &adminPassword, false, false, file);
}

Status SecurityFile::OpenForUser(Engine* engine, const std::string& path, std::unique_ptr<SecurityFile>* file) {
  return OpenObject(engine, path, nullptr, false, false, file);
}

// Takes no lock itself: Run and ListUsers call it with the engine's mutex held, so the object
// cannot be closed between this check and its use.
Status SecurityFile::Begin() const {
  if (!object_ || !engine_) return Status(Code::InvalidState, "the security file is closed", path_);
  return engine_->BeginDriverCall();
}

Status SecurityFile::Failure(uint16_t code) const {
  Status s = engine_->DriverFailure(code);
  return s.path().empty() ? Status(Code{code}, s.message(), path_) : s;
}

// The caller holds the engine's mutex. The object is given up even when the driver reports a
// failure, so it is not closed twice, and the result is still passed back.
uint16_t SecurityFile::CloseObject() {
  if (!object_) return 0;
  Result r = Head(object_)->ops->Close(static_cast<::SecurityFile*>(object_));
  object_ = nullptr;
  auto& files = engine_->impl_->securityFiles;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (*it != this) continue;
    files.erase(it);
    // The erase has made the iterator invalid, so the loop must end here.
    break;
  }
  return r;
}

Status SecurityFile::Close() {
  if (!engine_ || !object_) return Status(Code::InvalidState, "the security file is closed", path_);
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = engine_->BeginDriverCall(); !s.ok()) return s;
  if (Result r = CloseObject()) return Failure(r);
  return Status();
}

// Holds the engine's mutex from the check to the end of the driver's call. The call returns 0 for
// success; other results become a Status with a path.
Status SecurityFile::Run(const std::function<uint16_t(void* object)>& call) {
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = Begin(); !s.ok()) return s;
  if (Result r = call(object_)) return Failure(r);
  return Status();
}

namespace {

// May leave the record partly filled, password included, when a text does not fit; its callers
// therefore keep it in a WipedUser. The full name has a test of its own because no assertion above
// ties kMaxFullName to the field.
Status PutUserRecord(const User& user, const Secret& password, UserRecord* r) {
  if (!FillNames(r, user.name, user.group) || !Put(r->password, password.view()) ||
      user.fullName.size() > kMaxFullName || !Put(r->fullName, user.fullName))
    return Status(Code::InvalidParameter, "a name, full name or password is longer than the security file holds");
  r->level = user.level;
  return Status();
}

}  // namespace

Status SecurityFile::AddUser(const User& user, const Secret& password) {
  WipedUser u;
  if (Status s = PutUserRecord(user, password, &u.record); !s.ok()) return Status(s.code(), s.message(), path_);
  // The last argument, 1 here and 0 in ChangeUser, is all that tells adding from changing.
  return Run([&](void* o) { return Ops(o)->PutUser(Obj(o), &u.record, 1); });
}

Status SecurityFile::ChangeUser(const User& user, const Secret& password) {
  WipedUser u;
  if (Status s = PutUserRecord(user, password, &u.record); !s.ok()) return Status(s.code(), s.message(), path_);
  return Run([&](void* o) { return Ops(o)->PutUser(Obj(o), &u.record, 0); });
}

Status SecurityFile::RemoveUser(const std::string& name, const std::string& group) {
  WipedUser u;
  // A name too long for the file cannot be in it, so the answer is that there is no such user.
  if (!FillNames(&u.record, name, group)) return Status(Code::BadPassword, "no such user", path_);
  return Run([&](void* o) { return Ops(o)->DeleteUser(Obj(o), &u.record); });
}

// Keeps the lock over the whole walk instead of using Run for each entry, so the list cannot
// change through this engine midway. After a failure the list may hold the users read so far.
Status SecurityFile::ListUsers(std::vector<User>* users) {
  users->clear();
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = Begin(); !s.ok()) return s;
  if (!administrator_) return Status(Code::NoTableRight, "the users are the administrator's to list", path_);
  auto* object = static_cast<::SecurityFile*>(object_);
  // The counter is wider than the entry number: a 16-bit one would wrap from 65535 to 0 and the
  // loop would not end.
  for (uint32_t n = 1; n <= UINT16_MAX; ++n) {
    WipedUser u;
    u.record.entryNumber = static_cast<uint16_t>(n);
    Result r = Head(object_)->ops->GetUser(object, &u.record);
    if (r == ErrRecordDeleted) continue;
    // Past the last entry.
    if (r == ErrBadPassword) break;
    if (r) return Failure(r);
    users->push_back(UserOf(u.record));
  }
  return Status();
}

Status SecurityFile::IsLoginRequired(bool* required) {
  uint16_t flag = 0;
  Status s = Run([&](void* o) { return Ops(o)->IsLoginRequired(Obj(o), &flag); });
  *required = flag != 0;
  return s;
}

Status SecurityFile::SetLoginRequired(bool required) {
  return Run([&](void* o) { return Ops(o)->SetLoginMode(Obj(o), static_cast<uint16_t>(required ? 1 : 0)); });
}

// Logs in first, then reads the entry for its details. These are two separate Runs, so the lock is
// released between them. Names or passwords that are too long get the same answer as wrong ones.
Status SecurityFile::CheckUser(const std::string& name, const std::string& group, const Secret& password, User* user) {
  WipedUser u;
  if (!FillNames(&u.record, name, group) || !Put(u.record.password, password.view()))
    return Status(Code::BadPassword, "no such user", path_);
  // The login reads the user's entry with the password given, in either mode.
  uint8_t key[8] = {};
  Status s = Run(
      [&](void* o) { return Ops(o)->Login(Obj(o), u.record.groupName, u.record.userName, u.record.password, key); });
  // The key is not needed further and is wiped before the result is looked at, so a failed login
  // leaves none behind.
  WipeBytes(key, sizeof key);
  if (!s.ok()) return s;
  WipedUser found;
  found.record = u.record;
  if (s = Run([&](void* o) { return Ops(o)->GetUser(Obj(o), &found.record); }); !s.ok()) return s;
  // An administrator reads the password the file holds: all of it must be the one given.
  if (administrator_ && std::strcmp(found.record.password, u.record.password) != 0)
    return Status(Code::BadPassword, "no such user", path_);
  *user = UserOf(found.record);
  // Without the administrator's rights, name and group are reported as the caller gave them; the
  // rest comes from the entry.
  if (!administrator_) {
    user->name = name;
    user->group = group;
  }
  return Status();
}

Status SecurityFile::Protect(const std::string& tablePath, const TableProtection& protection) {
  ProtectionRecord record{};
  if (!Put(record.groupName, protection.group))
    return Status(Code::BadProtection, "the group name is longer than 8 characters", path_);
  record.readLevel = protection.readLevel;
  record.modifyLevel = protection.modifyLevel;
  record.insertLevel = protection.insertLevel;
  record.deleteLevel = protection.deleteLevel;
  RightsArrays arrays;
  for (size_t k = 0; k < kLevelCount; ++k) {
    record.levels[k].level = static_cast<uint16_t>(k + 1);
    record.levels[k].fields = arrays.Level(k);
    const std::vector<FieldRight>& given = protection.fieldRights[k];
    // Fields beyond the given list get full rights: with 2 rights given, items 3 to 1024 are Full.
    // Rights past the 1024th are ignored.
    for (size_t i = 0; i < kMostFields; ++i)
      arrays.Level(k)[i] = {static_cast<uint16_t>(i + 1),
                            static_cast<uint16_t>(i < given.size() ? given[i] : FieldRight::Full)};
  }
  const std::string table = FullPath(tablePath);
  return Run([&](void* o) { return Ops(o)->ProtectTable(Obj(o), table.c_str(), &record); });
}

Status SecurityFile::Unprotect(const std::string& tablePath) {
  // The same driver call as in Protect, but with the record left zeroed: no group, no levels and
  // no field arrays.
  ProtectionRecord record{};
  const std::string table = FullPath(tablePath);
  return Run([&](void* o) { return Ops(o)->ProtectTable(Obj(o), table.c_str(), &record); });
}

Status SecurityFile::GetProtection(const std::string& tablePath, TableProtection* protection) {
  ProtectionRecord record{};
  RightsArrays arrays;
  // The driver writes the rights into these arrays, so they must be in place before the call.
  for (size_t k = 0; k < kLevelCount; ++k) record.levels[k].fields = arrays.Level(k);
  const std::string table = FullPath(tablePath);
  if (Status s = Run([&](void* o) { return Ops(o)->GetTableProtection(Obj(o), table.c_str(), &record); }); !s.ok())
    return s;
  *protection = TableProtection{};
  protection->group = Text(record.groupName);
  protection->readLevel = record.readLevel;
  protection->modifyLevel = record.modifyLevel;
  protection->insertLevel = record.insertLevel;
  protection->deleteLevel = record.deleteLevel;
  for (const LevelRights& entry : record.levels) {
    // Entries are placed by the level they carry, not by their position; one without a valid level
    // is passed over.
    if (entry.level < 1 || entry.level > kLevelCount) continue;
    std::vector<FieldRight>& rights = protection->fieldRights[entry.level - 1];
    // The items start zeroed, so the first one whose number does not follow ends the list: with 3
    // fields, the fourth item still has number 0 and 3 rights are kept.
    for (size_t i = 0; i < kMostFields && entry.fields[i].field == i + 1; ++i)
      rights.push_back(static_cast<FieldRight>(entry.fields[i].right));
  }
  return Status();
}

}  // namespace orval
