// The security file object: one open of "DBSYSTEM.DB", in administrator mode (opened with the
// administrator password, holding the administrator lock for its life) or in user mode
// (opened without it: only Login, GetUser by names and IsLoginRequired serve). Its first
// member points at its own copy of the nine operations of abi/security_file.h; the two table
// operations (slots 7 and 8) answer ErrNotSupported until the layer that opens tables patches
// them in. Close frees it and wipes the password it holds.
#pragma once
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/security_file.h"
#include "security/security_format.h"

struct SecurityFile {
  const SecurityFileOps* ops;  // &opsTable
  SecurityFile* self;
  uint16_t eight;  // the engine's constant 8
  uint16_t fileHandle;
  char path[kMaxPath + 1];
  uint8_t header[security::kHeaderSize];            // deciphered; administrator mode only
  char adminPassword[security::kPasswordSize + 1];  // empty in user mode
  char marker[security::kNameSize + 1];             // the login-mode marker's text
  SecurityFileOps opsTable;
};
static_assert(offsetof(SecurityFile, ops) == offsetof(SecurityFileHead, ops));

// Dispatch slot 34: creates the file at path (an existing one is never replaced) with the
// administrator password (1 to 16 characters, else ErrBadPassword) and the login mode, and
// hands out the object in administrator mode.
Result CreateSecurityFile(const char* path, const char* adminPassword, uint16_t loginRequired, SecurityFile** out);

// Dispatch slot 33: opens the file at path; with a password in administrator mode (the whole
// password must match: ErrBadPassword), with null in user mode.
Result OpenSecurityFile(const char* path, const char* adminPassword, SecurityFile** out);

inline bool IsAdministrator(const SecurityFile* s) { return s->adminPassword[0] != 0; }

// Administrator mode: the group key of the first entry numbered *n or above (deleted entries
// skipped, except the login-mode marker); *n is then the entry after it. False when no entry
// is left.
bool NextGroupKey(SecurityFile* s, uint32_t* n, uint8_t key[8]);
