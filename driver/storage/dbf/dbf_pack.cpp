// Pack (slot 14) and Zap (slot 15). Pack never changes the table in place: the kept records go
// into a new file beside the table, "$$D" in place of its extension, and the values their memo
// fields keep into a new memo file, "$$T" in place of the memo file's extension, each claimed
// with an exclusive create. Only when both are complete and on disk are they exchanged with
// the old files, the memo file first, in single steps; the old files are deleted afterwards.
// Until then every failure leaves the table as it was. A memo file that cannot be rebuilt is
// not a failure: the records keep their references into the old one, which stays.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "abi/callbacks.h"
#include "abi/field_types.h"
#include "abi/messages.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_batch.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/dbf/dbf_memo_link.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

constexpr uint32_t kProgressStep = 500;
constexpr uint8_t kDeleteMark = '*';
constexpr uint16_t kExclusiveOpen = 16;

bool IsBlob(uint16_t type) { return type == PhysMemo || type == PhysOle || type == PhysBinary; }

// path with its extension (in the last component) replaced by ext, or ext appended.
bool SiblingPath(const char* path, const char* ext, char* out, size_t size) {
  size_t length = std::strlen(path), dot = length;
  for (size_t i = length; i-- > 0;) {
    if (path[i] == '/') break;
    if (path[i] == '.') {
      dot = i;
      break;
    }
  }
  const size_t need = dot + 1 + std::strlen(ext) + 1;
  if (need > size) return false;
  std::memcpy(out, path, dot);
  out[dot] = '.';
  std::strcpy(out + dot + 1, ext);
  return true;
}

// A new file at path, created exclusively; a copy an interrupted pack left there goes first.
Result Claim(const char* path, uint16_t* handle) {
  if (EngineFileExists(path)) EngineFileDelete(path);
  return EngineFileCreateNew(path, handle, 0);
}

void ReportProgress(uint32_t cursor, uint16_t word, uint32_t read) {
  if (!cursor) return;
  ProgressBlock block{};
  block.percent = -1;
  // The count goes at the end, after as much of the message as leaves it room.
  char count[16];
  const int digits = std::snprintf(count, sizeof count, " : %u", read);
  char text[sizeof block.text] = {};
  if (EngineGetMessage(kMsgPackProgress, text, sizeof text) != 0) text[0] = 0;
  const size_t room = sizeof block.text - 1 - static_cast<size_t>(digits);
  const size_t kept = std::min(std::strlen(text), room);
  std::memcpy(block.text, text, kept);
  std::memcpy(block.text + kept, count, static_cast<size_t>(digits) + 1);
  uint16_t answer = 0;
  static_cast<void>(EngineInvokeCallback(cursor, word, kCallbackProgress, sizeof block, &block, &answer));
}

// Calls visit(records, n, first) for every batch of up to kProgressStep records, deleted ones
// included, in physical order.
template <typename Visit>
Result EachBatch(DbfFile* f, uint8_t* buffer, Visit&& visit) {
  uint32_t next = 1;
  const uint32_t total = f->recordCount;
  while (next <= total) {
    uint32_t record = next, count = kProgressStep;
    if (total - next + 1 < count) count = total - next + 1;
    uint16_t stale = 0, stopped = 0;
    Result r = f->ops->ReadRecordBatch(f, 1, nullptr, &record, &count, buffer, nullptr, nullptr, 0, &stale, &stopped);
    if (r != 0 && r != ErrEndOfTable) return r;
    if (count == 0) return ErrReadFailed;
    if (Result v = visit(buffer, count, next)) return v;
    next += count;
    if (r == ErrEndOfTable) break;
  }
  return 0;
}

// The new memo file: a file of the old one's form and block size, empty.
Result CreateMemoLike(DbfFile* f, const char* path, MemoFile** out) {
  uint16_t kind = 0, headerSize = 0, blockSize = 0;
  if (Result r = f->memo->ops->GetMemoInfo(f->memo, &kind, &headerSize, &blockSize)) return r;
  Result made = ErrNotSupported;
  if (kind == kMemoKindLevel3) made = CreateDbt3File(path);
  if (kind == kMemoKindLevel4) made = CreateDbt4File(path, f->name, blockSize, 0);
  if (kind == kMemoKindFpt) made = CreateFptFile(path, blockSize);
  if (made) return made;
  Result r = kind == kMemoKindLevel3   ? OpenDbt3Memo(path, 0, 1, 0, out)
             : kind == kMemoKindLevel4 ? OpenDbt4Memo(path, 0, 1, 0, nullptr, out)
                                       : OpenFptMemo(path, 0, 1, 0, out);
  if (r) EngineFileDelete(path);
  return r;
}

// The values the kept records refer to, copied into the new memo file; refs gets the new
// reference of every memo field of every kept record, in order.
Result CopyValues(DbfFile* f, uint8_t* buffer, MemoFile* target, std::vector<uint8_t>* refs) {
  std::vector<uint8_t> copyBuffer(kMemoCopyBufferSize);
  return EachBatch(f, buffer, [&](const uint8_t* records, uint32_t n, uint32_t) -> Result {
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* record = records + static_cast<size_t>(i) * f->recordLength;
      if (record[0] == kDeleteMark) continue;
      for (uint16_t k = 0; k < f->fieldCount; ++k) {
        const FieldDesc& d = f->nativeDescs[k];
        if (!IsBlob(d.type)) continue;
        uint8_t fresh[kMemoReferenceSize];
        uint32_t block = 0;
        if (!ParseMemoReference(record + d.offset, &block)) return ErrMemoCorrupt;
        if (block == 0)
          StoreMemoReference(fresh, 0);
        else if (Result r = CopyMemoValue(f->memo, record + d.offset, target, fresh, copyBuffer.data()))
          return r;
        refs->insert(refs->end(), fresh, fresh + kMemoReferenceSize);
      }
    }
    return 0;
  });
}

struct PackFiles {
  char data[kMaxPath + 1] = {};
  char memo[kMaxPath + 1] = {};
  uint16_t dataHandle = 0;
  bool memoMade = false;
  // Removes what is still the pack's own (nothing of the table).
  void Discard() {
    if (dataHandle) EngineFileClose(dataHandle);
    dataHandle = 0;
    if (data[0]) EngineFileDelete(data);
    if (memoMade) EngineFileDelete(memo);
    memoMade = false;
  }
};

// The kept records into the new table file after its header; the memo references from refs
// when the memo file was rebuilt.
Result WriteKept(DbfFile* f, uint8_t* buffer, uint16_t handle, const std::vector<uint8_t>* refs,
                 uint32_t progressCursor, uint16_t progressWord, uint32_t* kept) {
  const uint32_t length = f->recordLength;
  size_t nextRef = 0;
  uint64_t at = f->headerLength;
  *kept = 0;
  return EachBatch(f, buffer, [&](uint8_t* records, uint32_t n, uint32_t first) -> Result {
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* record = records + static_cast<size_t>(i) * length;
      if (record[0] == kDeleteMark) continue;
      uint8_t* to = records + static_cast<size_t>(out) * length;
      if (to != record) std::memmove(to, record, length);
      if (refs)
        for (uint16_t k = 0; k < f->fieldCount; ++k) {
          const FieldDesc& d = f->nativeDescs[k];
          if (!IsBlob(d.type)) continue;
          std::memcpy(to + d.offset, refs->data() + nextRef, kMemoReferenceSize);
          nextRef += kMemoReferenceSize;
        }
      ++out;
    }
    if (out && WriteAt(handle, at, records, out * length) != 0) return ErrWriteFailed;
    at += static_cast<uint64_t>(out) * length;
    *kept += out;
    ReportProgress(progressCursor, progressWord, first + n - 1);
    return 0;
  });
}

// The header with the new count and today's date, and the end-of-file byte after the records.
Result WriteFrame(DbfFile* f, uint16_t handle, uint32_t kept, uint8_t* header) {
  std::vector<uint8_t> image(f->headerLength);
  uint32_t done = 0;
  if (ReadAt(f->fileHandle, 0, image.data(), f->headerLength, &done) != 0 || done != f->headerLength)
    return ErrReadFailed;
  // The header image is the object's own (the count and the flags it holds now).
  std::memcpy(image.data(), f->header, kHeaderSize);
  StoreLe32(image.data() + kRecordCount, kept);
  EngineDate date{};
  if (EngineGetDate(&date) == 0)
    StampDate(image.data(), date.year, static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day));
  const uint8_t eof = kEofByte;
  if (WriteAt(handle, 0, image.data(), f->headerLength) != 0 ||
      WriteAt(handle, DataEnd(kept, f->recordLength, f->headerLength), &eof, 1) != 0 || EngineFileCommit(handle) != 0)
    return ErrWriteFailed;
  std::memcpy(header, image.data(), kHeaderSize);
  return 0;
}

Result CommitFile(const char* path) {
  uint16_t handle = 0;
  if (Result r = EngineFileOpen(path, kExclusiveOpen, &handle, 0)) return r;
  Result r = EngineFileCommit(handle);
  EngineFileClose(handle);
  return r;
}

// The memo file rebuilt into files.memo; false (and nothing left of it) when that failed.
bool RebuildMemo(DbfFile* f, uint8_t* buffer, PackFiles* files, std::vector<uint8_t>* refs) {
  if (!SiblingPath(f->memoPath, "$$T", files->memo, sizeof files->memo)) return false;
  if (EngineFileExists(files->memo)) EngineFileDelete(files->memo);
  MemoFile* target = nullptr;
  if (CreateMemoLike(f, files->memo, &target) != 0) return false;
  files->memoMade = true;
  Result r = CopyValues(f, buffer, target, refs);
  const Result closed = target->ops->CloseMemo(target);
  if (r == 0) r = closed;
  if (r == 0) r = CommitFile(files->memo);
  if (r == 0) return true;
  EngineFileDelete(files->memo);
  files->memoMade = false;
  refs->clear();
  return false;
}

// The object after the file was made anew with count records: the header image holds the
// count; dirty when the header is still to be written.
void TakeCount(DbfFile* f, uint32_t count, bool dirty) {
  f->recordCount = f->fileRecords = count;
  f->headerDirty = f->dataDirty = dirty ? 1 : 0;
  RecomputeBlockCount(f);
  f->knownBlocks = f->cacheFile.blockCount;
  f->windowRecord = 0;
  f->windowBlock = 0;
  ++f->changeCount;
}

// Whether the whole file may be written anew now.
Result MayRewrite(const DbfFile* f) {
  if (f->failed) return ErrFileUnusable;
  if (f->readOnly) return ErrReadOnlyTable;
  if (f->recordPinned) return ErrInvalidState;
  return 0;
}

}  // namespace

Result Pack(DbfFile* f, uint32_t progressCursor, uint16_t progressWord) {
  if (Result r = MayRewrite(f)) return r;
  // Enciphered records and memo values would have to be rebuilt under their key.
  if (f->enciphered) return ErrNotSupported;
  if (Result r = Flush(f)) return r;
  uint32_t count = 0;
  if (Result r = RefreshRecordCount(f, &count)) return r;

  PackFiles files;
  if (!SiblingPath(f->path, "$$D", files.data, sizeof files.data)) return ErrInvalidFileName;
  std::vector<uint8_t> batch(static_cast<size_t>(kProgressStep) * f->recordLength);
  std::vector<uint8_t> refs;
  // A table opened without its memo file has nothing to rebuild it from.
  const bool memoRebuilt =
      f->memo && f->blobFieldCount && EngineFileExists(f->memoPath) && RebuildMemo(f, batch.data(), &files, &refs);

  if (Result r = Claim(files.data, &files.dataHandle)) {
    files.dataHandle = 0;
    files.data[0] = 0;
    files.Discard();
    return Report(f, r);
  }
  uint32_t kept = 0;
  uint8_t header[kHeaderSize];
  Result r =
      WriteKept(f, batch.data(), files.dataHandle, memoRebuilt ? &refs : nullptr, progressCursor, progressWord, &kept);
  if (r == 0) r = WriteFrame(f, files.dataHandle, kept, header);
  if (r == 0 && memoRebuilt) r = EngineFileReplace(files.memo, f->memoPath);
  if (r == 0) {
    r = EngineFileReplace(files.data, f->path);
    // The old memo file goes back, so that the old table stays whole.
    if (r && memoRebuilt) static_cast<void>(EngineFileReplace(files.memo, f->memoPath));
  }
  if (r) {
    files.Discard();
    return Report(f, r);
  }

  // The new files are in place: the object takes the new table file's handle, which holds its
  // share lock, and the memo file anew; the old files are deleted.
  EngineCacheDropFile(f->cacheKey);
  const uint16_t oldHandle = f->fileHandle;
  f->fileHandle = files.dataHandle;
  files.dataHandle = 0;
  EngineFileClose(oldHandle);
  UpdateLockHandle(f, oldHandle);
  EngineFileDelete(files.data);
  std::memcpy(f->header, header, kHeaderSize);
  TakeCount(f, kept, false);
  if (memoRebuilt) {
    static_cast<void>(f->memo->ops->CloseMemo(f->memo));
    f->memo = nullptr;
    EngineFileDelete(files.memo);
    if (Result m = ReopenTableMemo(f)) return Report(f, m);
  }
  return 0;
}

Result Zap(DbfFile* f) {
  if (Result r = MayRewrite(f)) return r;
  // An enciphered header is written by its own rewrite, which is not done here.
  if (f->enciphered) return ErrNotSupported;
  EngineCacheDropFile(f->cacheKey);
  StoreLe32(f->header + kRecordCount, 0);
  TakeCount(f, 0, true);
  // The header counts no record before the file loses them, so that no moment of the zap has
  // a header that claims records the file does not hold.
  if (Result r = Flush(f)) return r;
  if (f->memo)
    if (Result r = f->memo->ops->ZapMemo(f->memo)) return r;
  if (Result r = CutFile(f, f->headerLength)) return r;
  EngineCacheDropFile(f->cacheKey);
  return 0;
}

}  // namespace dbf
