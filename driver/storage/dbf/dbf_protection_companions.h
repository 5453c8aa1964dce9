// The companions of a table rewritten for a new protection: its memo file, whose values are
// copied one by one into a new level-4 file under the new key (the references in the records
// change with them, and nothing freed earlier is carried over), and its production index,
// copied block by block under the new key. Each is written beside its file under a temporary
// name and exchanged with it in one step; until the temporary files are deleted, every
// exchange can be undone.
#pragma once
#include <cstdint>

#include "storage/dbf/dbf_file.h"

namespace dbf {

// Makes a file beside the file at `of` under a temporary name no file has: create is tried with
// fresh names while it answers ErrFileAccess (the name is taken). path receives the name.
Result CreateBeside(const char* of, char* path, Result (*create)(const char* path, void* context), void* context);

struct Companion {
  char path[kMaxPath + 1];  // the file itself
  char temp[kMaxPath + 1];  // the new file; after the exchange, the old one
  bool made;
  bool exchanged;
};

struct Companions {
  Companion memo;
  Companion index;
  MemoFile* newMemo;  // open on memo.temp while the records are copied
};

// Creates the new memo file when the table has one (a level-4 DBT: any other form, or a table
// opened without its memo file, is ErrIncompatibleForm or ErrMemoFileMissing) and re-ciphers
// the production index when the header announces one (a missing one is left alone). oldKey and
// newKey are 8 bytes, or null for plain.
Result BeginCompanions(DbfFile* f, const uint8_t* oldKey, const uint8_t* newKey, Companions* c);
// Copies the values named by the BLOB fields of a plain record (its data bytes) into the new
// memo file and stores their new references in the record. ErrMemoCorrupt for a reference
// that is no reference; the old memo file's read failures; ErrWriteFailed.
Result CopyRecordValues(DbfFile* f, Companions* c, uint8_t* record);
// Writes the new memo file's state and closes it.
Result FinishCompanions(Companions* c);
// Exchanges each companion with its file; after a failure, those already exchanged go back.
Result ExchangeCompanions(Companions* c);
void UndoCompanions(Companions* c);
// Closes what is open and deletes the temporary files.
void EndCompanions(Companions* c);

}  // namespace dbf
