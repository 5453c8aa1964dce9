// Removing what belongs to a table: an index (an NDX or MDX file, or one tag of an MDX file),
// the files a creation made when it must be undone, and an existing table's files before a
// creation replaces it. A file that a cursor of this driver has open is never removed; a closed
// file object the engine keeps parked is let go first.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"
#include "create/index_rules.h"

// Removes the tag tagName (non-empty) of the MDX file at path, or, without a tag name, the whole
// index file. *fileDeleted (may be null) tells whether the file went, also when its last tag
// was removed. ErrIndexAlreadyOpen while the tag or file is open; ErrIndexNotFound when the file
// or tag does not exist. A protected table's index is opened with its key (four words, or null).
Result RemoveIndex(const char* path, const char* tagName, uint32_t langDriver, bool* fileDeleted,
                   const uint16_t* tableKey = nullptr);

// Lets a closed file object the engine keeps parked for path go (a table's or an index file's);
// false while the driver has the file open.
bool LetParkedGo(const char* path);

// Deletes a closed file (a table's, memo or index file), letting a parked file object of the
// driver go first. ErrFileLocked while the driver has it open; the engine's answer otherwise
// (ErrCannotOpen for a missing file).
Result DeleteClosedFile(const char* path);

// Before a creation over an existing table at tablePath: the table file, its memo file, its
// production index and the index files the new table's slots name (the tags they name in
// other MDX files) are removed. Nothing is removed when the table is open in this driver or
// held by another program (ErrFileLocked) or one of those index files is open
// (ErrIndexAlreadyOpen). A missing table is no failure.
Result RemoveReplacedTable(const char* tablePath, const IndexSlot* slots, uint16_t slotCount, uint32_t langDriver);

// The files one creation has made so far, removed in reverse when it must be undone, and the
// copies of files that existed before it changed them, put back then.
class CreatedFiles {
 public:
  explicit CreatedFiles(uint16_t capacity);
  ~CreatedFiles();
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;
  bool ok() const { return entries_ != nullptr; }
  // False when the list is full.
  bool AddFile(const char* path);
  // Copies the existing file at path aside (once) before the creation changes it.
  Result AddBackup(const char* path);
  bool Holds(const char* path) const;
  // Removes every file listed and puts every copy back, last first, and forgets them.
  void Undo();
  // The creation succeeded: the copies go, and the files stay.
  void Keep();

 private:
  struct Entry;
  Entry* entries_;
  uint16_t capacity_;
  uint16_t count_ = 0;
};
