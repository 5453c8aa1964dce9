// The bytes that creating index files and adding and deleting MDX tags write: a new MDX file,
// a tag added to it (an empty tree), a tag deleted (its blocks onto the free list) and a new
// NDX file. Filling a tag from the table's records is the index build's; these leave it empty.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct IndexFile;

// What a new tag or NDX file is: its key as the expression's probe described it.
struct NewTagDefinition {
  const char* name;           // MDX tag name, at most 10 characters; upper-cased
  const char* keyExpression;  // at most 220 characters
  const char* forExpression;  // MDX only, or null
  char keyTypeLetter;         // 'C', 'N', 'F' or 'D'
  uint16_t keyLength;         // character keys: 1..100; N and F keys 12 (MDX) or 8 (NDX); D keys 8
  bool descending;            // MDX only
  bool unique;
  uint16_t expressionKeyWord;
};

struct NewMdxFile {
  const char* path;        // full path
  const char* tableName;   // the table file's name part
  uint16_t pagesPerBlock;  // 1..64; 0 takes the driver's "MDX BLOCK SIZE"
  bool production;
  uint8_t languageId;                  // of the table's language driver, 0 for none
  uint32_t languageDriver;             // upper-cases the table name and orders tag names, 0 for none
  const uint16_t* tableKey = nullptr;  // a protected table's key (four words): enciphered tags
};

// Adds a tag to the MDX file at file.path, creating the file when it is missing. An existing file
// that another language driver built, or that is marked incomplete, is left alone and its code
// returned (ErrIndexDamaged, ErrIndexVersion). ErrTooManyTags when 47 tags exist; ErrTagExists
// (the file unchanged) for a name in use; ErrHeaderCorrupt for a definition the format cannot
// hold (a FOR condition needs blocks of at least 1024 bytes, whose tag header has room for it). A failure after the
// file was opened marks it incomplete and gives ErrFileCorrupt (or ErrNoMemory).
Result AddMdxTag(const NewMdxFile& file, const NewTagDefinition& tag);

// Deletes the tag of that name from an MDX file held exclusively, whose tags are not open: its
// entry leaves the name tree and its blocks join the free list. *lastTag is set, and nothing is
// changed, when it is the only tag: the caller then deletes the file. ErrIndexNotFound when
// absent; ErrIndexInUse while the tag is open; ErrFileCorrupt (the file marked incomplete) when
// the tag's chain or the tag table does not hold.
Result DeleteMdxTag(IndexFile* f, const char* name, uint32_t languageDriver, bool* lastTag);

// Creates an NDX file: its header and an empty root leaf. ErrIndexAlreadyOpen while an index of
// that path is open; ErrFileAccess when the file exists; ErrWriteFailed. With a table key (four
// words) the file is enciphered.
Result CreateNdxFile(const char* path, const NewTagDefinition& tag, uint8_t languageId,
                     const uint16_t* tableKey = nullptr);
