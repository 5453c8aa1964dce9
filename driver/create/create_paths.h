// Names a creation derives from a table's path: a default extension, the table's name as the
// memo and MDX headers record it, and the next candidate of a temporary name.
#pragma once
#include <cstddef>

#include "abi/result_codes.h"

// Names a temporary table or index tries before it gives up: each one taken is skipped.
constexpr int kTempNameAttempts = 1000;

// Appends "." and ext to a path (kMaxPath + 1 bytes) whose last component has no extension.
// ErrInvalidFileName when the path would grow past kMaxPath.
Result AddMissingExtension(char* path, const char* ext);

// The name part of a path (no directory) into out (size bytes, cut to fit): without any
// extension (withoutAnyExtension), or without a "DBF" extension only; upper case (ASCII).
void TableNameOf(const char* path, bool withoutAnyExtension, char* out, size_t size);

// Counts the digits that end the path's base name up by one ("TEMP004.DBF" -> "TEMP005.DBF");
// false when they overflow or there are none.
bool NextTempName(char* path);
