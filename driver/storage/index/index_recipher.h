// An index file copied under another key, for a change of its table's protection: every part
// the cipher covers (the expression part of each tag header, MDX nodes from byte 8, NDX pages
// whole) deciphered with the old key and enciphered with the new one, and each tag's cipher flag
// set to match. Works on the bytes alone, so that no tag needs to be opened.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

// Writes the index file at path, re-ciphered, to the open file out (from offset 0). oldKey and
// newKey are 8 bytes, or null for a plain file. The source's cipher state is its tags' flags:
// all set needs oldKey, none set is plain whatever oldKey is; tags that disagree, an MDX header
// or tag table that does not hold, give ErrIndexDamaged, ErrHeaderCorrupt or ErrFileCorrupt.
// ErrIndexNotFound when the file is missing; ErrReadFailed, ErrWriteFailed.
Result RecipherIndexFile(const char* path, uint16_t out, const uint8_t* oldKey, const uint8_t* newKey);
