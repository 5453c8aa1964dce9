// What the security file's operations share: entry reads and writes, the walks over the
// entries, the header write and the text fields of the file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cipher/table_cipher.h"
#include "security/security_file.h"

namespace security {

// An entry as read: its 76 bytes deciphered.
struct Entry {
  uint32_t number = 0;
  uint8_t bytes[kEntrySize] = {};
  ~Entry() { cipher::Wipe(bytes, sizeof bytes); }
  bool deleted() const { return bytes[kEntryFlag] == kEntryDeleted; }
  // The number of the lowest set bit of the level byte, 0 when none is set.
  uint16_t level() const;
  bool PasswordIs(const char* padded16) const;
};

// A text padded with blanks to width; false when it is longer.
bool Pad(const char* text, size_t width, char* out);

// Reads entry n: with the administrator's key first for its password, then with that password
// (administrator mode, password null) or with the password given. False when the file holds
// no such entry.
bool ReadEntry(SecurityFile* s, uint32_t n, const char* password, Entry* e);

// Enciphers and writes an entry in place (ErrWriteFailed).
Result WriteEntry(SecurityFile* s, const Entry& e);

// True when the entry's user and group names are the padded ones.
bool NamesMatch(const Entry& e, const char* user8, const char* group8);

// The marker entry: deleted, with the marker text as its password.
bool IsMarker(const SecurityFile* s, const Entry& e);

// Walks the entries in administrator mode for the names: deleted ones are skipped, except the
// login-mode marker when withMarker is set. False when none matches.
bool FindByNames(SecurityFile* s, const char* user8, const char* group8, bool withMarker, Entry* e);

// The entry count of the header.
uint16_t Count(const SecurityFile* s);
void SetCount(SecurityFile* s, uint16_t count);

// Writes the header enciphered with the administrator's key (ErrWriteFailed); stamps the date
// of the last change first when changed is set.
Result WriteHeader(SecurityFile* s, bool changed);

// The administrator's key: of the administrator password.
void AdminKey(const SecurityFile* s, uint8_t key[cipher::kKeySize]);

// Copies a blank-padded field of the file into a NUL-terminated text without its trailing
// blanks (at most size - 1 bytes).
void Unpad(const uint8_t* field, size_t width, char* out, size_t size);

// The operations of the object's table.
Result Login(SecurityFile* s, const char* group, const char* user, const char* password, uint8_t key[8]);
Result PutUser(SecurityFile* s, const UserRecord* user, uint16_t add);
Result GetUser(SecurityFile* s, UserRecord* user);
Result DeleteUser(SecurityFile* s, const UserRecord* user);
Result SetLoginMode(SecurityFile* s, uint16_t loginRequired);
Result IsLoginRequired(SecurityFile* s, uint16_t* flag);
Result Close(SecurityFile* s);

}  // namespace security
