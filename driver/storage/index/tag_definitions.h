// The tag definitions an index file still holds, read so that its tags can be built again: from
// a damaged MDX or NDX file itself, or from the compound index file (CDX) that another program
// keeps beside a table, whose tags become tags of the MDX file of the same base name. The
// readers only read; each fills one 728-byte index description (abi/index_keys.h) per tag, into
// an array of capacity zero-filled descriptions the caller owns, with every text NUL-terminated
// within its field. A count, offset, length or text of the file that does not fit what it
// indexes is refused with a code before it is used; the file is closed on every path.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

// Where the readers take their bytes from: a file, or bytes in memory. read fills exactly count
// bytes at position or fails; size is what the source holds.
struct ByteSource {
  Result (*read)(void* context, uint32_t position, uint8_t* buffer, uint32_t count);
  void* context;
  uint32_t size;
};

// MDX or NDX (one rule with the index open: an MDX header is known by version, tag table
// capacity and entry size first). count gets the tags: the MDX tags in use, 1 for NDX. With
// descs, fills count descriptions (capacity at least count, else ErrTooManyTags) naming path as
// their index file. ErrFileCorrupt when a header, the tag table or a tag header cannot be read,
// a tag count above 47, a tag header page off a block or outside the file, a text that does not
// end within its field of the file or of the description; ErrUnknownIndexFormat for an index of
// another format. A protected table's key (four words, or null) deciphers the expressions of
// its enciphered tag headers; an enciphered header without a key is ErrFileCorrupt.
Result ReadIndexTagsFrom(const ByteSource& source, const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count,
                         const uint16_t* tableKey = nullptr);

// The tag directory of a compound file, walked depth first in entry order; each leaf entry is a
// tag, in walk order, named after its decoded key, maintained, with its index file mdxPath.
// count gets the tags; with descs at most capacity are filled (more is ErrTooManyTags).
// ErrReadFailed for a header or node that cannot be read or breaks its bounds (entries past
// their area, key counts, a key packed into the entries, a depth above 16, a node reached twice
// or more than 256 nodes), and a tag header whose expressions do not fit a description or
// lack the NUL their lengths count; ErrTooManyTags at 48 tags.
Result ReadCompoundTagsFrom(const ByteSource& source, const char* mdxPath, uint16_t capacity, uint8_t* descs,
                            uint16_t* count);

// The same over files, opened read-only and exclusively (mode 16): a missing file is
// ErrIndexNotFound, another failed open its result. The compound file's descriptions name the
// file with its extension replaced by "MDX".
Result CountIndexTags(const char* path, uint16_t* count);
Result ReadIndexTags(const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count,
                     const uint16_t* tableKey = nullptr);
Result CountCompoundTags(const char* path, uint16_t* count);
Result ReadCompoundTags(const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count);
