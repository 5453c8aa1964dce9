// Small operations on a table's files behind dispatch slots: the table's name recorded in its
// index or memo file (slot 14), the production-index flag set (slot 17) and a lost memo file
// made again, empty (slot 16).
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

constexpr uint16_t kFileKindIndex = 2;
constexpr uint16_t kFileKindMemo = 8;

// Writes newName's name part, upper case, into the header of the index file (kind 2: an MDX
// header, whose date's month is 1..12, gets at most 15 characters; an NDX file, month byte 0,
// is left alone) or level-4 memo file (kind 8: at most 9 characters) at path, opened
// exclusively. ErrIndexNotFound for a missing index file; ErrInconsistent for a month above
// 12; other kinds do nothing.
Result RecordTableName(const char* newName, const char* path, uint16_t fileKind);

// Sets the production-index flag of the table at path to value and rewrites its header.
// ErrTableShared while another cursor of the driver has the table open.
Result SetProductionFlag(const char* path, uint16_t value);

// Creates an empty memo file for the table at path in the form its version byte names (level
// 4 with 1024-byte blocks, or level 3), then blanks every record's memo, OLE and binary
// references. ErrNotSupported for a table of another program's memo form (0xF5);
// ErrHeaderCorrupt when the version names no memo form.
Result RebuildLostMemo(const char* path);

// Whether the table at path names a DBT memo file in its version byte and the file is missing.
bool MemoFileLost(const char* path);
