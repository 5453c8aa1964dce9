// The login of a protected table: the context's credentials (group, user name and password in
// the engine's context record), asked of the application (callback kind 24) when any is
// missing, and checked against the security file; up to three attempts, each failed one
// clearing the credentials so that the next asks again. The security file is the one the
// context names, else "DBSYSTEM.DB" in the table's directory.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"
#include "security/security_file.h"

// The security file of a table at tablePath (out: kMaxPath + 1 bytes); ErrInvalidFileName
// when the path does not fit.
Result SecurityPathFor(const char* tablePath, char* out);

// Opens the table's security file in user mode for each attempt and hands out the group key
// of the user who logged in. ErrLoginCancelled when the application declines, or cannot be
// asked before any login was tried (after a refused login, the refusal is the answer); the
// security file's open failure; ErrBadPassword or the last Login failure after three attempts.
Result ProtectedTableLogin(const char* tablePath, uint8_t key[8]);

// The same attempts on a security file already open.
Result LoginWithContext(SecurityFile* s, uint8_t key[8]);

// The credentials of the context record as a UserRecord for GetUser (names and password); false
// when there is no context. The caller wipes the record.
bool ContextUser(UserRecord* user);
