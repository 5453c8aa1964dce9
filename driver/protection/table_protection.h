// The security file's two table operations (slots 7 and 8), which open the table's DbfFile:
// ProtectTable rewrites a table's protection, GetTableProtection reports it. Dispatch slots 33
// and 34 hand out security files with these patched into their operation tables.
#pragma once
#include "abi/driver_object.h"
#include "abi/security_file.h"

// Slot 7. Administrator mode only (ErrNoTableRight in user mode: the table's rights are the
// administrator's to give). The protection's group names the new key (GroupKey with the
// administrator password); an empty group makes the table plain. An enciphered table is opened
// with that key or, failing it, with the group key of any entry. ErrTableShared while another
// cursor has the table open; ErrBadPassword when no key opens it; SetProtection's failures.
Result ProtectTable(SecurityFile* s, const char* tablePath, ProtectionRecord* protection);

// Slot 8. The key: the group's in administrator mode when the record names one, else the
// login of the context's credentials; in administrator mode every entry's group key is tried
// when that does not open the table. The record (its arrays kept, filled with one item per
// field) receives the table's protection. ErrBadPassword when no key opens it.
Result GetTableProtection(SecurityFile* s, const char* tablePath, ProtectionRecord* protection);

// Dispatch slots 33 and 34.
Result OpenSecurityFileSlot(DriverObject*, const char* path, const char* password, void** securityFile);
Result CreateSecurityFileSlot(DriverObject*, const char* path, const char* password, uint16_t loginRequired,
                              void** securityFile);
