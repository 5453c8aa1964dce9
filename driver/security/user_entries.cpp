// The user entries of the security file: reading and writing them, the walks over them, and
// the operations on users: Login, GetUser, PutUser, DeleteUser and the login-mode marker.
#include <cstring>

#include "abi/open_modes.h"
#include "engine/binding.h"
#include "security/security_internal.h"

namespace security {
namespace {

// Texts of a record's fields, bounded by the field: false when one lacks its NUL.
bool Bounded(const char* field, size_t size) { return strnlen(field, size) < size; }

void CopyField(char* to, size_t size, const uint8_t* from, size_t width) { Unpad(from, width, to, size); }

// ReadEntry passes a caller's password as given, WriteEntry the blank-padded one; Login can find
// an entry only when both yield the same key.
void PasswordKey(const char* password, uint8_t key[cipher::kKeySize]) {
  cipher::KeyFromText(password, cipher::kKeyKindPassword, cipher::kPasswordKeyChars, key);
}

// The names of a record, padded; false when one is longer than the file holds.
bool PaddedNames(const UserRecord& u, char* user8, char* group8) {
  return Bounded(u.userName, sizeof u.userName) && Bounded(u.groupName, sizeof u.groupName) &&
         Pad(u.userName, kNameSize, user8) && Pad(u.groupName, kNameSize, group8);
}

// The entries a walk may visit: the header's count in administrator mode, else as many as the
// file holds.
uint32_t WalkLimit(const SecurityFile* s) { return IsAdministrator(s) ? Count(s) : UINT16_MAX; }

}  // namespace

uint16_t Entry::level() const {
  // The byte 0x04 gives 3. With several bits set, as in 0x06, the lowest wins and gives 2.
  for (uint16_t l = 1; l <= kHighestLevel; ++l)
    if (bytes[kEntryLevel] & (1u << (l - 1))) return l;
  return 0;
}

bool Entry::PasswordIs(const char* padded16) const {
  return std::memcmp(bytes + kEntryPassword, padded16, kPasswordSize) == 0;
}

// A null text counts as empty and gives all blanks. The scan stops at width + 1 characters, enough
// to tell a longer text. out gets no NUL: "ANNA" at width 8 becomes four letters and four blanks.
bool Pad(const char* text, size_t width, char* out) {
  size_t n = text ? strnlen(text, width + 1) : 0;
  if (n > width) return false;
  std::memset(out, ' ', width);
  if (n) std::memcpy(out, text, n);
  return true;
}

// A NUL ends the text too, as PutUser fills full names up with zeros instead of blanks. size must
// be at least 1 to hold the closing NUL.
void Unpad(const uint8_t* field, size_t width, char* out, size_t size) {
  size_t n = 0;
  while (n < width && n + 1 < size && field[n] != 0) ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  std::memcpy(out, field, n);
  std::memset(out + n, 0, size - n);
}

bool ReadEntry(SecurityFile* s, uint32_t n, const char* password, Entry* e) {
  uint32_t at = 0, done = 0;
  const uint64_t offset = EntryOffset(n);
  if (n == 0 || offset + kEntrySize > 0xFFFFFFFFull) return false;
  if (EngineFileSeek(s->fileHandle, static_cast<uint32_t>(offset), kSeekFromStart, &at) != 0 ||
      EngineFileReadCount(s->fileHandle, e->bytes, kEntrySize, &done) != 0 || done != kEntrySize)
    return false;
  e->number = n;
  uint8_t key[cipher::kKeySize];
  if (!password) {
    AdminKey(s, key);
    cipher::Decipher(e->bytes + kEntryPassword, kPasswordSize, key);
    char own[kPasswordSize + 1] = {};
    std::memcpy(own, e->bytes + kEntryPassword, kPasswordSize);
    PasswordKey(own, key);
    cipher::Wipe(own, sizeof own);
  } else {
    // A wrong password is not noticed here: true means only that the bytes were read, and the
    // caller must check the names. The password field stays enciphered, so PasswordIs tells
    // nothing in this case.
    PasswordKey(password, key);
  }
  cipher::Decipher(e->bytes, kEntryUserPart, key);
  cipher::Wipe(key, sizeof key);
  return true;
}

Result WriteEntry(SecurityFile* s, const Entry& e) {
  uint8_t copy[kEntrySize], key[cipher::kKeySize];
  // Only the copy is enciphered: the entry's own key is made from the clear password in e, and
  // callers go on using e afterwards.
  std::memcpy(copy, e.bytes, sizeof copy);
  char own[kPasswordSize + 1] = {};
  std::memcpy(own, e.bytes + kEntryPassword, kPasswordSize);
  PasswordKey(own, key);
  cipher::Encipher(copy, kEntryUserPart, key);
  AdminKey(s, key);
  cipher::Encipher(copy + kEntryPassword, kPasswordSize, key);
  cipher::Wipe(key, sizeof key);
  cipher::Wipe(own, sizeof own);
  uint32_t at = 0, done = 0;
  const uint64_t offset = EntryOffset(e.number);
  Result r = offset + kEntrySize <= 0xFFFFFFFFull &&
                     EngineFileSeek(s->fileHandle, static_cast<uint32_t>(offset), kSeekFromStart, &at) == 0 &&
                     EngineFileWriteCount(s->fileHandle, copy, sizeof copy, &done) == 0 && done == sizeof copy
                 ? Result{0}
                 : Result{ErrWriteFailed};
  cipher::Wipe(copy, sizeof copy);
  return r;
}

bool NamesMatch(const Entry& e, const char* user8, const char* group8) {
  return std::memcmp(e.bytes + kEntryUserName, user8, kNameSize) == 0 &&
         std::memcmp(e.bytes + kEntryGroupName, group8, kNameSize) == 0;
}

// Needs an entry read with a null password, since only then is its password field deciphered.
bool IsMarker(const SecurityFile* s, const Entry& e) {
  char padded[kPasswordSize];
  Pad(s->marker, kPasswordSize, padded);
  return e.deleted() && e.PasswordIs(padded);
}

bool FindByNames(SecurityFile* s, const char* user8, const char* group8, bool withMarker, Entry* e) {
  for (uint32_t n = 1; n <= Count(s); ++n) {
    if (!ReadEntry(s, n, nullptr, e)) return false;
    if (e->deleted() && !(withMarker && IsMarker(s, *e))) continue;
    if (NamesMatch(*e, user8, group8)) return true;
  }
  return false;
}

}  // namespace security

bool NextGroupKey(SecurityFile* s, uint32_t* n, uint8_t key[8]) {
  using namespace security;
  if (!IsAdministrator(s)) return false;
  Entry e;
  for (; *n >= 1 && *n <= Count(s); ++*n) {
    if (!ReadEntry(s, *n, nullptr, &e)) return false;
    if (e.deleted() && !IsMarker(s, e)) continue;
    std::memcpy(key, e.bytes + kEntryGroupKey, cipher::kKeySize);
    // Moves on before returning, so the next call starts behind this entry. Users of one group
    // yield a key each; repeated keys are not filtered out.
    ++*n;
    return true;
  }
  return false;
}

namespace security {

Result Login(SecurityFile* s, const char* group, const char* user, const char* password, uint8_t key[8]) {
  char user8[kNameSize], group8[kNameSize];
  // A name or password longer than the file holds is no one's: cutting it would let its
  // first characters pass for it.
  if (!password || strnlen(password, kPasswordSize + 1) > kPasswordSize || !Pad(user, kNameSize, user8) ||
      !Pad(group, kNameSize, group8))
    return ErrBadPassword;
  // A group named like the marker may match the deleted marker entry, which is how IsLoginRequired
  // reads the mode.
  const bool markerGroup = group && std::strcmp(group, s->marker) == 0;
  Result result = ErrBadPassword;
  Entry e;
  // No password is compared: the given one deciphers each entry, and a wrong one leaves names that
  // do not match.
  for (uint32_t n = 1; n <= WalkLimit(s) && ReadEntry(s, n, password, &e); ++n) {
    if (!NamesMatch(e, user8, group8)) continue;
    if (e.deleted() && !markerGroup) {
      // The walk goes on because a deleted user can be added again: with entry 2 deleted and entry
      // 5 active under the same names and password, entry 5 logs in.
      result = ErrRecordDeleted;
      continue;
    }
    // SetLoginMode gives the marker the highest level when no login is required; its lowest level
    // is refused here, and IsLoginRequired turns that refusal into 1.
    if (markerGroup && e.level() != kHighestLevel) return ErrBadPassword;
    std::memcpy(key, e.bytes + kEntryGroupKey, cipher::kKeySize);
    return 0;
  }
  return result;
}

Result GetUser(SecurityFile* s, UserRecord* u) {
  if (!u) return ErrInvalidParameter;
  const bool admin = IsAdministrator(s);
  Entry e;
  bool found = false;
  if (u->entryNumber != 0) {
    if (!admin) return ErrBadPassword;
    if (u->entryNumber > Count(s) || !ReadEntry(s, u->entryNumber, nullptr, &e)) return ErrBadPassword;
    if (e.deleted()) return ErrRecordDeleted;
    found = true;
  } else {
    char user8[kNameSize], group8[kNameSize];
    if (!PaddedNames(*u, user8, group8) || !Bounded(u->password, sizeof u->password)) return ErrBadPassword;
    // In user mode the password must open the entry; the administrator finds it by names alone,
    // and the record's password is ignored.
    const char* password = admin ? nullptr : u->password;
    // found is tested before ReadEntry, so the matching entry in e is not overwritten by the next
    // one.
    for (uint32_t n = 1; !found && n <= WalkLimit(s) && ReadEntry(s, n, password, &e); ++n)
      found = !e.deleted() && NamesMatch(e, user8, group8);
  }
  if (!found) return ErrBadPassword;
  u->entryNumber = static_cast<uint16_t>(e.number);
  CopyField(u->fullName, sizeof u->fullName, e.bytes + kEntryFullName, kFullNameSize);
  u->level = e.level();
  // In user mode the record keeps the names and password the caller gave; e still holds its
  // password field enciphered there.
  if (admin) {
    CopyField(u->userName, sizeof u->userName, e.bytes + kEntryUserName, kNameSize);
    CopyField(u->groupName, sizeof u->groupName, e.bytes + kEntryGroupName, kNameSize);
    CopyField(u->password, sizeof u->password, e.bytes + kEntryPassword, kPasswordSize);
  }
  return 0;
}

Result PutUser(SecurityFile* s, const UserRecord* u, uint16_t add) {
  if (!IsAdministrator(s)) return ErrNoTableRight;
  if (!u) return ErrInvalidParameter;
  char user8[kNameSize], group8[kNameSize], password16[kPasswordSize];
  if (!PaddedNames(*u, user8, group8) || !Bounded(u->password, sizeof u->password) ||
      !Bounded(u->fullName, sizeof u->fullName) || strnlen(u->fullName, kFullNameSize + 1) > kFullNameSize ||
      u->level < kLowestLevel || u->level > kHighestLevel)
    return ErrInvalidParameter;
  Pad(u->password, kPasswordSize, password16);
  Entry e;
  // Finding the marker lets SetLoginMode change it in place. Any other deleted entry is passed
  // over, so adding its user again appends a new entry.
  const bool exists = FindByNames(s, user8, group8, true, &e);
  if (add && exists) return ErrUserExists;
  if (!add && !exists) return ErrBadPassword;
  if (add) {
    if (Count(s) == UINT16_MAX) return ErrWriteFailed;
    // The search may have left the last entry it read in e.
    std::memset(e.bytes, 0, sizeof e.bytes);
    e.number = Count(s) + 1u;
    e.bytes[kEntryFlag] = kEntryActive;
    std::memcpy(e.bytes + kEntryUserName, user8, kNameSize);
    std::memcpy(e.bytes + kEntryGroupName, group8, kNameSize);
    // Made only when adding: an update keeps the stored key, which is the one Login hands out.
    cipher::GroupKey(u->groupName, s->adminPassword, e.bytes + kEntryGroupKey);
  }
  std::memset(e.bytes + kEntryFullName, 0, kFullNameSize);
  std::memcpy(e.bytes + kEntryFullName, u->fullName, strnlen(u->fullName, kFullNameSize));
  e.bytes[kEntryLevel] = static_cast<uint8_t>(1u << (u->level - 1));
  std::memcpy(e.bytes + kEntryPassword, password16, kPasswordSize);
  cipher::Wipe(password16, sizeof password16);
  // The entry is written before the count is raised. If this fails, the count does not cover it
  // and the next add takes the same place.
  if (Result r = WriteEntry(s, e)) return r;
  if (add) SetCount(s, static_cast<uint16_t>(e.number));
  return WriteHeader(s, true);
}

Result DeleteUser(SecurityFile* s, const UserRecord* u) {
  if (!IsAdministrator(s)) return ErrNoTableRight;
  if (!u) return ErrInvalidParameter;
  char user8[kNameSize], group8[kNameSize];
  if (!PaddedNames(*u, user8, group8)) return ErrBadPassword;
  // The marker is deleted already; finding it lets SetLoginMode end as it began.
  Entry e;
  if (!FindByNames(s, user8, group8, true, &e)) return ErrBadPassword;
  // Only the flag changes: the entry keeps its place and the count stays, so no other entry is
  // renumbered.
  e.bytes[kEntryFlag] = kEntryDeleted;
  if (Result r = WriteEntry(s, e)) return r;
  return WriteHeader(s, true);
}

Result SetLoginMode(SecurityFile* s, uint16_t loginRequired) {
  UserRecord marker{};
  std::strcpy(marker.fullName, s->marker);
  std::strcpy(marker.userName, s->marker);
  std::strcpy(marker.groupName, s->marker);
  std::strcpy(marker.password, s->marker);
  marker.level = loginRequired ? kLowestLevel : kHighestLevel;
  // The update comes first and the add serves a file without a marker. An update leaves the flag
  // alone, so an existing marker stays deleted throughout; a new one is active until DeleteUser
  // marks it.
  Result r = PutUser(s, &marker, 0);
  if (r) r = PutUser(s, &marker, 1);
  if (r == 0) r = DeleteUser(s, &marker);
  return r;
}

Result IsLoginRequired(SecurityFile* s, uint16_t* flag) {
  if (!flag) return ErrInvalidParameter;
  uint8_t key[cipher::kKeySize];
  *flag = Login(s, s->marker, s->marker, s->marker, key) != 0 ? 1 : 0;
  cipher::Wipe(key, sizeof key);
  uint32_t size = 0;
  // A file with one entry has 32 + 76 = 108 bytes and keeps Login's answer; the 33 bytes Close can
  // leave are below 100 and mean no login. A failed size query also keeps the answer.
  if (EngineFileGetSize(s->fileHandle, &size) == 0 && size < kMarkerFileSize) *flag = 0;
  return 0;
}

}  // namespace security
