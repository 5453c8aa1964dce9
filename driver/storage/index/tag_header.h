// A tag's header: its checks when a tag opens (pure, over the header bytes), and its transfers
// past the block cache: the read at open and after another program changed the tag, the write
// that raises the update counter, and the counter byte alone.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"
#include "storage/index/index_tag.h"

// What a checked tag header says about the tree and its key.
struct TagGeometry {
  uint32_t rootPage;
  uint16_t keyLength;
  uint16_t maxKeys;
  uint16_t entrySize;
  bool dateNumeric;  // keys are doubles
  char keyTypeLetter;
  bool descending;  // MDX option 0x08
  bool unique;
  bool hasFor;  // MDX FOR flag
  bool enciphered;
  uint8_t languageId;
  char keyExpression[mdx::kTagKeyExpressionSize];  // NUL-terminated within the field
  char forExpression[mdx::kTagForExpressionSize];
};

// The checks of an MDX tag header of a file with blockSize-byte blocks: key length 1..100,
// maximum keys at least 2, entry size at least key length + 4, room for the entries and the
// trailing pointer in a block, root page non-zero; D tags and date keys 8 bytes, N and F tags
// 12; no FOR condition in a tag header of one 512-byte block (ErrHeaderCorrupt); the rebuild flag (ErrIndexVersion); a
// language driver id other than the table's or the file's, where those are given (ErrIndexDamaged).
Result CheckMdxTagHeader(const uint8_t* header, uint16_t blockSize, uint8_t tableLanguageId, uint8_t fileLanguageId,
                         TagGeometry* out);
// The same for an NDX header (entries of key length + 8, nodes of 512 bytes).
Result CheckNdxHeader(const uint8_t* header, uint8_t tableLanguageId, TagGeometry* out);

// Reads the tag header at page into the 1024-byte image (MDX; a header in a one-page block is
// its 512 bytes, the rest of the image zero) or the 244-byte NDX header (256 in an enciphered
// file), its expression part deciphered when its flag says so. ErrReadFailed when it cannot be
// read whole.
Result ReadTagHeader(IndexFile* f, uint32_t page, bool isMdx, uint8_t* image);
// A tag is enciphered exactly when its file is opened with the table's key: ErrIndexDamaged
// otherwise (a plain index beside a protected table, or the reverse). Checked before the rest of
// the header, whose enciphered part means nothing without the key.
Result CheckTagCipher(const IndexFile* f, const uint8_t* header);

// Forgets the file's clean cached blocks and reads the tag header again, unless the image holds
// changes not written yet; a header whose tree geometry changed is ErrHeaderCorrupt.
Result RereadTagHeader(IndexTag* t);
// Reads the update counter from the file; when it differs from the image, as RereadTagHeader.
Result RefreshIfChanged(IndexTag* t);
// Raises the update counter and writes the header (its expression part enciphered in an
// enciphered file): 1024 bytes (512 in one-page blocks), 244 for NDX (256 enciphered).
// ErrWriteFailed on failure.
Result WriteTagHeader(IndexTag* t);
// Raises the update counter and writes that byte alone.
Result WriteUpdateCounter(IndexTag* t);
// Reads the counter byte from the file.
Result ReadUpdateCounterByte(IndexTag* t, uint8_t* counter);
