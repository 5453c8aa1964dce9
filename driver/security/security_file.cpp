// Creating, opening and closing the security file, and its header.
#include "security/security_file.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/open_modes.h"
#include "engine/binding.h"
#include "frame/date_stamp.h"
#include "frame/not_offered.h"
#include "security/login_marker.h"
#include "security/security_internal.h"

namespace security {
namespace {

const SecurityFileOps kTemplate = {
    .Login = Login,
    .PutUser = PutUser,
    .GetUser = GetUser,
    .DeleteUser = DeleteUser,
    .SetLoginMode = SetLoginMode,
    .IsLoginRequired = IsLoginRequired,
    .Close = Close,
    .ProtectTable = NotOffered,
    .GetTableProtection = NotOffered,
};

// A lock service that cannot lock on this file system answers ErrLockNotAvailable: no other
// program can hold the lock either.
Result TakeAdminLock(uint16_t handle) {
  Result r = EngineFileLock(handle, kAdminLockOffset, 1, kAdminLockWaitMs);
  return r == ErrLockNotAvailable ? Result{0} : r;
}

// A new object for the open file; ErrNoMemory. The marker text is the configured one.
Result NewObject(const char* path, uint16_t handle, SecurityFile** out) {
  char marker[kNameSize + 1];
  // The marker text comes first because a failure here has nothing to free yet. *out is set only
  // on success, so the callers start it at null.
  if (Result r = ConfiguredLoginMarker(marker)) return r;
  auto* s = static_cast<SecurityFile*>(EngineAllocZeroed(1, sizeof(SecurityFile)));
  if (!s) return ErrNoMemory;
  s->opsTable = kTemplate;
  // ops and self point into this very object, so it must not be copied or moved byte by byte. The
  // zeroed memory leaves adminPassword empty, which means user mode until a caller fills it in.
  s->ops = &s->opsTable;
  s->self = s;
  s->eight = 8;
  s->fileHandle = handle;
  std::strcpy(s->path, path);
  std::memcpy(s->marker, marker, sizeof marker);
  *out = s;
  return 0;
}

// The header is wiped as well because it can hold the administrator password in clear. The file
// handle stays open: closing it is the caller's part.
void Free(SecurityFile* s) {
  cipher::Wipe(s->adminPassword, sizeof s->adminPassword);
  cipher::Wipe(s->header, sizeof s->header);
  EngineFree(s);
}

bool PathFits(const char* path) { return path && strnlen(path, kMaxPath + 1) <= kMaxPath; }

}  // namespace

void AdminKey(const SecurityFile* s, uint8_t key[cipher::kKeySize]) {
  cipher::KeyFromText(s->adminPassword, cipher::kKeyKindPassword, cipher::kPasswordKeyChars, key);
}

// In user mode the header is not read and stays zero, so this answers 0 there.
uint16_t Count(const SecurityFile* s) { return LoadLe16(s->header + kHeaderCount); }
// Changes memory only; the count reaches the file with the next WriteHeader.
void SetCount(SecurityFile* s, uint16_t count) { StoreLe16(s->header + kHeaderCount, count); }

Result WriteHeader(SecurityFile* s, bool changed) {
  if (changed) StampToday(s->header + kHeaderChanged);
  uint8_t copy[kHeaderSize], key[cipher::kKeySize];
  // Enciphering a copy keeps s->header readable for Count and for later writes.
  std::memcpy(copy, s->header, sizeof copy);
  AdminKey(s, key);
  // The password field is enciphered twice, alone and then with the whole header. OpenSecurityFile
  // undoes the two in the opposite order, so a change here must be mirrored there.
  cipher::Encipher(copy + kHeaderPassword, kPasswordSize, key);
  cipher::Encipher(copy, sizeof copy, key);
  cipher::Wipe(key, sizeof key);
  uint32_t at = 0, done = 0;
  Result r = EngineFileSeek(s->fileHandle, 0, kSeekFromStart, &at) == 0 &&
                     EngineFileWriteCount(s->fileHandle, copy, sizeof copy, &done) == 0 && done == sizeof copy
                 ? Result{0}
                 : Result{ErrWriteFailed};
  cipher::Wipe(copy, sizeof copy);
  return r;
}

// The object is freed and the handle closed whatever the result, so s must not be used afterwards.
// The result reports only the unlocking.
Result Close(SecurityFile* s) {
  Result r = 0;
  if (IsAdministrator(s)) {
    bool anyActive = false;
    // n is wider than an entry number so that it can pass 65535. At 65536 the cast gives 0, which
    // GetUser would take as a search by names; the test against UINT16_MAX ends the walk instead.
    for (uint32_t n = 1; !anyActive; ++n) {
      UserRecord u{};
      u.entryNumber = static_cast<uint16_t>(n);
      Result got = n <= UINT16_MAX ? GetUser(s, &u) : Result{ErrBadPassword};
      cipher::Wipe(&u, sizeof u);
      if (got == 0) anyActive = true;
      if (got != 0 && got != ErrRecordDeleted) break;
    }
    // The login-mode marker is a deleted entry and does not count as active, so it goes too. The
    // remaining 33 bytes are below kMarkerFileSize, and IsLoginRequired then answers 0.
    if (!anyActive) {
      // The entries go; so does their count, or the next entry would land far past the end.
      SetCount(s, 0);
      uint32_t at = 0, done = 0;
      // The header goes first, so the entries are cut only once the count of 0 is written. The
      // write of no bytes at offset 33 sets the file's end there.
      if (WriteHeader(s, true) == 0 && EngineFileSeek(s->fileHandle, kEmptyFileSize, kSeekFromStart, &at) == 0)
        EngineFileWriteCount(s->fileHandle, s->header, 0, &done);
    }
    r = EngineFileUnlock(s->fileHandle, kAdminLockOffset, 1);
    if (r == ErrLockNotAvailable) r = 0;
  }
  EngineFileClose(s->fileHandle);
  Free(s);
  return r;
}

}  // namespace security

Result CreateSecurityFile(const char* path, const char* adminPassword, uint16_t loginRequired, SecurityFile** out) {
  using namespace security;
  if (!out) return ErrInvalidParameter;
  *out = nullptr;
  if (!adminPassword || !adminPassword[0] || strnlen(adminPassword, kPasswordSize + 1) > kPasswordSize)
    return ErrBadPassword;
  if (!PathFits(path)) return ErrInvalidFileName;
  uint16_t handle = 0;
  // A failure here must return without the cleanup below, which would delete a file that already
  // stood at path.
  if (Result r = EngineFileCreateNew(path, &handle, 0)) return r;
  SecurityFile* s = nullptr;
  Result r = NewObject(path, handle, &s);
  if (r == 0) r = TakeAdminLock(handle);
  if (r) {
    if (s) Free(s);
    EngineFileClose(handle);
    EngineFileDelete(path);
    return r;
  }
  // From here the object is in administrator mode. WriteHeader takes its key from this password
  // and PutUser refuses without it, so the copy must come before both.
  std::strcpy(s->adminPassword, adminPassword);
  s->header[kHeaderVersion] = kVersionByte;
  StampToday(s->header + kHeaderCreated);
  std::memcpy(s->header + kHeaderChanged, s->header + kHeaderCreated, 3);
  s->header[kHeaderEofMark] = kEofMark;
  Pad(adminPassword, kPasswordSize, reinterpret_cast<char*>(s->header + kHeaderPassword));
  s->header[kHeaderLoginFree] = loginRequired ? 0 : kLoginFree;
  if (Result w = WriteHeader(s, false)) {
    EngineFileUnlock(handle, kAdminLockOffset, 1);
    EngineFileClose(handle);
    Free(s);
    EngineFileDelete(path);
    return w;
  }
  // The file stands without the marker when this fails; the result is not the creation's.
  SetLoginMode(s, loginRequired);
  *out = s;
  return 0;
}

Result OpenSecurityFile(const char* path, const char* adminPassword, SecurityFile** out) {
  using namespace security;
  if (!out) return ErrInvalidParameter;
  *out = nullptr;
  if (!PathFits(path)) return ErrInvalidFileName;
  // An administrator must be able to write the file; a user only reads it.
  const bool admin = adminPassword != nullptr;
  char padded[kPasswordSize];
  if (admin && (!adminPassword[0] || !Pad(adminPassword, kPasswordSize, padded))) return ErrBadPassword;
  uint16_t handle = 0;
  Result r = admin ? EngineFileOpen(path, kFileModeShared, &handle, 0)
                   : EngineFileOpenReadOnly(path, kFileModeShared, &handle, 0);
  if (r) return r;
  SecurityFile* s = nullptr;
  r = NewObject(path, handle, &s);
  if (r == 0 && admin) {
    r = TakeAdminLock(handle);
    // r is reused for later failures, so this remembers whether there is a lock to give back.
    bool locked = r == 0;
    uint32_t at = 0, done = 0;
    if (r == 0 && (EngineFileSeek(handle, 0, kSeekFromStart, &at) != 0 ||
                   EngineFileReadCount(handle, s->header, kHeaderSize, &done) != 0 || done != kHeaderSize))
      r = ErrBadPassword;
    if (r == 0) {
      uint8_t key[cipher::kKeySize];
      cipher::KeyFromText(adminPassword, cipher::kKeyKindPassword, cipher::kPasswordKeyChars, key);
      cipher::Decipher(s->header, kHeaderSize, key);
      cipher::Decipher(s->header + kHeaderPassword, kPasswordSize, key);
      cipher::Wipe(key, sizeof key);
      // All sixteen bytes: the key of a password ignores much of it.
      if (std::memcmp(s->header + kHeaderPassword, padded, kPasswordSize) != 0) r = ErrBadPassword;
    }
    if (r && locked) EngineFileUnlock(handle, kAdminLockOffset, 1);
    // Copied only after the match, so an opened object counts as the administrator's only with a
    // password the file has confirmed.
    if (r == 0) std::strcpy(s->adminPassword, adminPassword);
  }
  cipher::Wipe(padded, sizeof padded);
  if (r) {
    if (s) Free(s);
    EngineFileClose(handle);
    return r;
  }
  *out = s;
  return 0;
}
