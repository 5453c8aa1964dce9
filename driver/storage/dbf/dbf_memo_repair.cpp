// What the memo decision's writing actions do: a new, empty memo file for a table whose memo
// file is missing, and the conversion of a 0xF5 table's FPT file into a DBT. Both hold the
// table file exclusively while they work, and order their writes so that a table whose
// repair is cut short still reads.
#include <cstring>

#include "engine/binding.h"
#include "frame/ascii_text.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/dbf/dbf_memo_link.h"
#include "storage/dbf/dbf_memo_walk.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

// The table file held exclusively for the time of a repair when it is shared: reopened in
// mode 16, and in its own mode again by Restore (or at the end of the scope).
class ExclusiveUse {
 public:
  explicit ExclusiveUse(DbfFile* f) : f_(f), before_(f->shareMode) {
    if (before_ != kShareExclusive) result_ = f->ops->ChangeShareMode(f, nullptr, kShareExclusive);
  }
  ~ExclusiveUse() { Restore(); }
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;

  Result result() const { return result_; }
  Result Restore() {
    if (restored_ || result_ || before_ == kShareExclusive) return 0;
    restored_ = true;
    return f_->ops->ChangeShareMode(f_, nullptr, before_);
  }

 private:
  DbfFile* f_;
  uint16_t before_;
  Result result_ = 0;
  bool restored_ = false;
};

bool Level3Form(const DbfFile* f) { return (f->header[kVersion] & kMemoKindMask) == kMemoKindDbt3; }

Result BlankReferences(DbfFile* f) {
  const uint32_t records = f->recordCount;
  for (uint32_t record = 1; record <= records; ++record) {
    uint8_t* image = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, record, &image, 0)) return r;
    ForEachBlobField(f, [&](uint16_t offset) {
      std::memset(image + offset, ' ', kMemoReferenceSize);
      return Result{0};
    });
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
  }
  return 0;
}

Result CreateEmptyMemo(const DbfFile* f, const char* memoPath) {
  if (Level3Form(f)) return CreateDbt3File(memoPath);
  return CreateDbt4File(memoPath, f->name, ConfiguredMemoBlockSize(), 0);
}

// The conversion of one table: the two memo files, the level of the new one, the FPT file open.
struct Conversion {
  DbfFile* f;
  char fptPath[kMaxPath + 1] = {};
  char dbtPath[kMaxPath + 1] = {};
  MemoFile* fpt = nullptr;
  uint16_t blockSize = 0;  // the FPT file's
  uint16_t level = 0;      // the new file's: 3 or 4
  bool inPlace = false;    // the values keep their blocks
};

// The new file must not be the FPT file or the table itself, which a table extension such as
// "FPT" or "DBT" would make it.
Result FindPaths(Conversion& c) {
  if (Result r = EngineSetExtension(c.fptPath, c.f->path, "FPT")) return r;
  if (!CompanionPath(c.f->path, 'T', c.dbtPath, sizeof c.dbtPath) || SameAsciiText(c.dbtPath, c.fptPath) ||
      SameAsciiText(c.dbtPath, c.f->path))
    return ErrInvalidFileName;
  return 0;
}

// Every value at the blocks its reference names; the records are only read.
Result PlaceValues(Conversion& c) {
  MemoPlacement* p = nullptr;
  if (Result r = BeginMemoPlacement(c.dbtPath, c.level == kLevel3 ? kMemoKindLevel3 : kMemoKindLevel4, c.fpt, &p))
    return r;
  uint8_t references[kMaxFields][kMemoReferenceSize];
  const uint32_t records = c.f->recordCount;
  Result r = 0;
  for (uint32_t record = 1; r == 0 && record <= records; ++record) {
    uint8_t* image = nullptr;
    if ((r = c.f->ops->ReadRecord(c.f, record, &image))) break;
    uint16_t n = 0;
    ForEachBlobField(c.f, [&](uint16_t offset) {
      std::memcpy(references[n++], image + offset, kMemoReferenceSize);
      return Result{0};
    });
    for (uint16_t i = 0; r == 0 && i < n; ++i) r = PlaceMemoValue(p, c.fpt, references[i]);
  }
  if (r) {
    DiscardMemoPlacement(p);
    return r;
  }
  return FinishMemoPlacement(p);
}

// Every value copied to blocks the new file gives it; the new references wait in refs.
Result CopyValues(Conversion& c, MemoReferences* refs) {
  MemoFile* target = nullptr;
  Result r = c.level == kLevel3 ? OpenDbt3Memo(c.dbtPath, kOpenReadWrite, kShareExclusive, 0, &target)
                                : OpenDbt4Memo(c.dbtPath, kOpenReadWrite, kShareExclusive, 0, c.f->tableKey, &target);
  if (r) return r;
  r = CopyMemoValues(c.f, c.fpt, target, refs);
  const Result closed = target->ops->CloseMemo(target);
  return r ? r : closed;
}

// The header names the new memo file: the version byte of its form and, above level 3, the id
// of the table's language driver, opened as the table's own, where the header holds none (a
// code-page mark of another program stays). Written and committed to disk.
Result SwitchHeader(Conversion& c) {
  DbfFile* f = c.f;
  const bool takeId = c.level != kLevel3 && !f->ownsLanguageDriver && f->header[kLanguageId] == 0;
  uint16_t id = 0;
  uint32_t own = 0;
  if (takeId) {
    if (Result r = EngineLdGetId(f->languageDriver, &id)) return r;
    if (id > 0xFF) return ErrBadLanguageDriver;
    if (Result r = EngineLdOpenById(id, &own)) return r;
  }
  const uint8_t version = f->header[kVersion];
  f->header[kVersion] = c.level == kLevel3 ? kVersionDbt3 : kVersionDbt4;
  if (takeId) f->header[kLanguageId] = static_cast<uint8_t>(id);
  f->headerDirty = 1;
  Result r = Flush(f);
  if (r == 0 && EngineFileCommit(f->fileHandle) != 0) r = Report(f, ErrWriteFailed);
  if (r) {
    f->header[kVersion] = version;
    if (takeId) {
      f->header[kLanguageId] = 0;
      EngineLdClose(&own);
    }
    return r;
  }
  if (takeId) {
    f->languageDriver = own;
    f->ownsLanguageDriver = 1;
  }
  return 0;
}

// Compacted values: their references go into the records once the new file is complete and
// reach the disk before the header names the new file; a failure puts the old references back,
// and the new file goes only once they are. A crash while the references are written leaves
// records of both files: the one window the conversion cannot close when the values move.
Result SwitchCompacted(Conversion& c, const MemoReferences& refs) {
  Result r = StoreMemoReferences(c.f, refs, true);
  if (r == 0) r = Flush(c.f);
  if (r == 0 && EngineFileCommit(c.f->fileHandle) != 0) r = Report(c.f, ErrWriteFailed);
  if (r == 0) r = SwitchHeader(c);
  if (r && StoreMemoReferences(c.f, refs, false) == 0 && Flush(c.f) == 0) EngineFileDelete(c.dbtPath);
  return r;
}

Result Convert(Conversion& c) {
  DbfFile* f = c.f;
  if (Result r = FindPaths(c)) return r;
  if (Result r = OpenFptMemo(c.fptPath, kOpenReadOnly, kShareExclusive, 0, &c.fpt)) return r;
  c.fpt->ops->GetMemoInfo(c.fpt, nullptr, nullptr, &c.blockSize);
  c.level = f->level;
  const bool level4Blocks = c.blockSize >= kDbt4MinBlockSize;
  if (Result r = RecreateMemoFile(&c.level, level4Blocks ? c.blockSize : 0, 0, c.dbtPath, f->name)) return r;
  c.inPlace = c.level == kLevel3 ? c.blockSize == kMemoLevel3BlockSize : level4Blocks;
  MemoReferences refs{};
  Result r = c.inPlace ? PlaceValues(c) : CopyValues(c, &refs);
  if (r) {
    EngineFileDelete(c.dbtPath);
  } else if (c.inPlace) {
    // The values keep their blocks: the table reads whichever header reached the disk.
    r = SwitchHeader(c);
  } else {
    r = SwitchCompacted(c, refs);
  }
  FreeMemoReferences(&refs);
  return r;
}

}  // namespace
}  // namespace dbf

Result RebuildEmptyMemo(DbfFile* f, const char* memoPath) {
  if (memoPath != f->memoPath) {
    if (std::strlen(memoPath) > kMaxPath) return ErrInvalidFileName;
    std::strcpy(f->memoPath, memoPath);
  }
  dbf::ExclusiveUse use(f);
  if (Result r = use.result()) return r;
  Result r = dbf::BlankReferences(f);
  if (r == 0) r = dbf::Flush(f);
  if (r == 0) r = dbf::CreateEmptyMemo(f, f->memoPath);
  const Result back = use.Restore();
  if (r == 0) r = back;
  if (r == 0) r = dbf::OpenDbtMemo(f);
  return r;
}

Result ConvertFptToDbt(DbfFile* f, const char*) {
  dbf::ExclusiveUse use(f);
  if (Result r = use.result()) return r;
  dbf::Conversion c{f};
  Result r = dbf::Convert(c);
  if (c.fpt) c.fpt->ops->CloseMemo(c.fpt);
  if (r == 0) {
    // The FPT file goes last, once nothing refers to it.
    EngineFileDelete(c.fptPath);
    std::strcpy(f->memoPath, c.dbtPath);
    f->memoNeed = c.level == dbf::kLevel3 ? dbf::MemoNeed::Dbt3 : dbf::MemoNeed::Dbt4;
    if (f->level != dbf::kLevelForeign && f->level < c.level) f->level = c.level;
  }
  const Result back = use.Restore();
  if (r == 0) r = back;
  if (r == 0) r = dbf::OpenDbtMemo(f);
  return r;
}
