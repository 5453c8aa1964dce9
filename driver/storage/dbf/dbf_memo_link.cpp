/*
 * Opens the memo file a table needs, chosen by memoNeed, as file->memo. OpenTableMemo serves the
 * first open and may pass to DecideMemo, which can ask the application. ReopenTableMemo does not
 * ask: it relies on the memoNeed and memoPath left by that open. Both reach DBT files through
 * OpenDbtMemo, which goes by the header's version byte.
 */
#include "storage/dbf/dbf_memo_link.h"

#include "engine/binding.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/memo/memo_file.h"

namespace dbf {

namespace {

// The null memo of a table that opens without memo data reports the kind its version byte names.
uint16_t NullKind(const DbfFile* file) {
  return (file->header[kVersion] & kMemoKindMask) == kMemoKindDbt4 ? kMemoKindLevel4 : kMemoKindLevel3;
}

}  // namespace

Result OpenDbtMemo(DbfFile* file) {
  const uint16_t shared = file->unshared ? 0 : 1;
  if ((file->header[kVersion] & kMemoKindMask) == kMemoKindDbt3)
    return OpenDbt3Memo(file->memoPath, file->readOnly, file->shareMode, shared, &file->memo);
  return OpenDbt4Memo(file->memoPath, file->readOnly, file->shareMode, shared, file->tableKey, &file->memo);
}

Result OpenTableMemo(DbfFile* file, bool forReading) {
  uint16_t opened = 0;
  switch (file->memoNeed) {
    case MemoNeed::None: return 0;
    case MemoNeed::Foreign:
    case MemoNeed::Fpt: return DecideMemo(ErrForeignMemo, file->memoPath, NullKind(file), file, forReading, &opened);
    case MemoNeed::Dbt3:
    case MemoNeed::Dbt4: {
      Result r = OpenDbtMemo(file);
      // Only a missing file leads to the decision; another failure goes back unchanged.
      if (r == ErrMemoFileMissing) r = DecideMemo(r, file->memoPath, NullKind(file), file, forReading, &opened);
      return r;
    }
  }
  return ErrInvalidParameter;
}

Result ReopenTableMemo(DbfFile* file) {
  const uint16_t shared = file->unshared ? 0 : 1;
  switch (file->memoNeed) {
    case MemoNeed::None: return 0;
    case MemoNeed::Dbt3:
    case MemoNeed::Dbt4: return OpenDbtMemo(file);
    case MemoNeed::Fpt: return OpenFptMemo(file->memoPath, file->readOnly, file->shareMode, shared, &file->memo);
    // OpenFpt and ConvertFptToDbt replace Foreign when they succeed, so a table still marked
    // Foreign has no memo file to reopen.
    case MemoNeed::Foreign: return ErrMemoFileMissing;
  }
  return ErrInvalidParameter;
}

}  // namespace dbf
