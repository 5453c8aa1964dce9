/*
 * Reads and rewrites a table's protection on behalf of a security file. Both operations complete
 * the path, choose a first key and let OpenTable find one that opens the table, then call the
 * DbfFile's own protection method and close it. Keys live in local buffers that are wiped after
 * use. The two slot functions connect this to the driver by patching the operations into each
 * security file they open or create.
 */
#include "protection/table_protection.h"

#include <cstring>

#include "abi/open_modes.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "security/security_file.h"
#include "security/table_login.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

// The table's path, with "DBF" when its last name has no extension.
Result TablePath(const char* given, char* out) {
  // Up to kMaxPath characters pass, which with the NUL fill the callers' buffers exactly.
  if (!given || strnlen(given, kMaxPath + 1) > kMaxPath) return ErrInvalidFileName;
  const char* last = given;
  for (const char* p = given; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  // The point is looked for in the last name only: "data.old/orders" still gets the extension,
  // "data.old/orders.tbl" is copied as given.
  if (std::strchr(last, '.')) {
    std::strcpy(out, given);
    return 0;
  }
  return EngineSetExtension(out, given, "DBF");
}

// Fails when the array holds no NUL, so that the copy is a terminated string that fits a buffer of
// the same size.
bool GroupOf(const ProtectionRecord& p, char* group) {
  size_t n = strnlen(p.groupName, sizeof p.groupName);
  if (n >= sizeof p.groupName) return false;
  std::memcpy(group, p.groupName, n + 1);
  return true;
}

struct Opened {
  DbfFile* file = nullptr;
};

// A change needs the table exclusively, while reading shares it. The key bytes are copied into
// words for the open, and that copy is wiped whether or not the open succeeds.
Result OpenWithKey(const char* path, bool forChange, const uint8_t* key, Opened* o) {
  uint16_t keyWords[4];
  std::memcpy(keyWords, key, sizeof keyWords);
  TableLock* lock = nullptr;
  uint16_t production = 0;
  Result r = OpenDbfFile(path, forChange ? kOpenReadWrite : kOpenReadOnly, forChange ? kShareExclusive : kShareShared,
                         &o->file, &production, &lock, 0, keyWords);
  cipher::Wipe(keyWords, sizeof keyWords);
  // The table lock of the open is not wanted: nothing here locks records.
  if (r == 0) lock->ops->Release(lock);
  return r;
}

// Opens the table: a plain one as it is, an enciphered one with the first key that opens it,
// `first` (when not zero) and then, in administrator mode, every entry's group key.
Result OpenTable(SecurityFile* s, const char* path, bool forChange, const uint8_t* first, Opened* o) {
  bool enciphered = false;
  if (Result r = IsEncipheredTable(path, &enciphered)) return r;
  const uint8_t zero[cipher::kKeySize] = {};
  if (!enciphered) return OpenWithKey(path, forChange, zero, o);
  // Starting from ErrBadPassword lets the loop run when there is no first key, and is the answer
  // when no further key turns up.
  Result r = ErrBadPassword;
  if (!cipher::IsZeroKey(first)) r = OpenWithKey(path, forChange, first, o);
  uint8_t key[cipher::kKeySize];
  // Only ErrBadPassword moves on to the next key. Success or another failure, such as ErrInUse,
  // ends the search and is returned.
  for (uint32_t n = 1; r == ErrBadPassword && NextGroupKey(s, &n, key);) r = OpenWithKey(path, forChange, key, o);
  cipher::Wipe(key, sizeof key);
  return r;
}

// The key GetTableProtection tries first: the group's in administrator mode, else the
// context's login on this file. Zero when there is none.
void FirstKey(SecurityFile* s, const char* group, uint8_t key[cipher::kKeySize]) {
  std::memset(key, 0, cipher::kKeySize);
  if (IsAdministrator(s) && group[0]) {
    cipher::GroupKey(group, s->adminPassword, key);
    return;
  }
  UserRecord u{};
  // A failed login clears the key again, and OpenTable then skips it. The credentials are wiped on
  // either outcome.
  if (ContextUser(&u) && u.userName[0] && u.groupName[0] && u.password[0] &&
      s->ops->Login(s, u.groupName, u.userName, u.password, key) != 0)
    std::memset(key, 0, cipher::kKeySize);
  cipher::Wipe(&u, sizeof u);
}

}  // namespace

Result ProtectTable(SecurityFile* s, const char* tablePath, ProtectionRecord* protection) {
  if (!IsAdministrator(s)) return ErrNoTableRight;
  if (!protection) return ErrInvalidParameter;
  char path[kMaxPath + 1], group[sizeof protection->groupName];
  if (Result r = TablePath(tablePath, path)) return r;
  if (!GroupOf(*protection, group)) return ErrBadProtection;
  // One key serves twice: it is tried first for opening the table and then becomes the table's new
  // key. It stays zero for an empty group.
  uint8_t key[cipher::kKeySize] = {};
  if (group[0]) cipher::GroupKey(group, s->adminPassword, key);
  Opened o;
  Result r = OpenTable(s, path, true, key, &o);
  // Another cursor or program has the table: the exclusive open is refused.
  if (r == ErrInUse) r = ErrTableShared;
  if (r == 0) {
    // A count above 1 means that the DbfFile has another user besides this open, so its protection
    // is left alone.
    if (o.file->useCount > 1) {
      r = ErrTableShared;
    } else {
      // SetProtection finds the new key in the file object, so it is placed there for this one
      // call and wiped straight after.
      std::memcpy(o.file->protectionKey, key, sizeof key);
      r = o.file->ops->SetProtection(o.file, protection);
      cipher::Wipe(o.file->protectionKey, sizeof o.file->protectionKey);
    }
    // The file is closed after a failure too, and the close's own error is reported only when
    // nothing failed before it.
    Result closed = o.file->ops->Close(o.file);
    if (r == 0) r = closed;
  }
  cipher::Wipe(key, sizeof key);
  return r;
}

Result GetTableProtection(SecurityFile* s, const char* tablePath, ProtectionRecord* protection) {
  if (!protection) return ErrInvalidParameter;
  char path[kMaxPath + 1], group[sizeof protection->groupName];
  if (Result r = TablePath(tablePath, path)) return r;
  // The group is copied out before the record is cleared below. An unterminated name gives
  // ErrBadPassword here but ErrBadProtection in ProtectTable.
  if (!GroupOf(*protection, group)) return ErrBadPassword;
  uint8_t key[cipher::kKeySize];
  FirstKey(s, group, key);
  Opened o;
  Result r = OpenTable(s, path, false, key, &o);
  cipher::Wipe(key, sizeof key);
  if (r) return r;
  // The arrays are the caller's; everything else is cleared.
  LevelRights levels[kLevelCount];
  // The levels hold the pointers to the caller's arrays, which the memset would lose;
  // GetProtection needs them to fill in the field rights.
  std::memcpy(levels, protection->levels, sizeof levels);
  std::memset(protection, 0, sizeof *protection);
  std::memcpy(protection->levels, levels, sizeof levels);
  r = o.file->ops->GetProtection(o.file, protection, nullptr);
  Result closed = o.file->ops->Close(o.file);
  return r ? r : closed;
}

namespace {

// Must follow a successful open or create, since s is dereferenced. The change is made in this
// security file's own table.
void PatchTableOperations(SecurityFile* s) {
  s->opsTable.ProtectTable = ProtectTable;
  s->opsTable.GetTableProtection = GetTableProtection;
}

}  // namespace

Result OpenSecurityFileSlot(DriverObject*, const char* path, const char* password, void** securityFile) {
  if (!securityFile) return ErrInvalidParameter;
  SecurityFile* s = nullptr;
  Result r = OpenSecurityFile(path, password, &s);
  if (r == 0) PatchTableOperations(s);
  *securityFile = s;
  return r;
}

Result CreateSecurityFileSlot(DriverObject*, const char* path, const char* password, uint16_t loginRequired,
                              void** securityFile) {
  if (!securityFile) return ErrInvalidParameter;
  SecurityFile* s = nullptr;
  Result r = CreateSecurityFile(path, password, loginRequired, &s);
  if (r == 0) PatchTableOperations(s);
  *securityFile = s;
  return r;
}
