/*
 * Carries a table's memo file and production index through a change of protection, as steps that
 * the table rewrite calls in order. BeginCompanions makes the new files, CopyRecordValues moves
 * the memo values of each record, FinishCompanions closes the new memo file, and
 * ExchangeCompanions puts the new files in place. EndCompanions comes last on success and failure
 * alike. The made and exchanged flags of each Companion tell the later steps what there is to
 * swap, swap back or delete.
 */
#include "storage/dbf/dbf_protection_companions.h"

#include <cstring>

#include "abi/field_types.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_format.h"
#include "storage/index/index_recipher.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

constexpr int kNameAttempts = 16;
constexpr char kTempName[] = "__PRT000.TMP";
constexpr uint16_t kValueHeaderRoom = 8;
constexpr uint16_t kPiece = 32 * 1024;

// The length test matters because CopyRecordValues stores kMemoReferenceSize bytes into the field:
// in a shorter one they would run into its neighbour.
bool IsBlobField(const FieldDesc& d) {
  return (d.type == PhysMemo || d.type == PhysOle || d.type == PhysBinary) && d.length >= kMemoReferenceSize;
}

struct NewMemo {
  const char* tableName;
  uint16_t blockSize;
  uint16_t enciphered;
};

Result CreateMemo(const char* path, void* context) {
  const auto* m = static_cast<const NewMemo*>(context);
  return CreateDbt4File(path, m->tableName, m->blockSize, m->enciphered);
}

Result CreateEmpty(const char* path, void* context) {
  return EngineFileCreateNew(path, static_cast<uint16_t*>(context), 0);
}

Result BeginMemo(DbfFile* f, const uint8_t* newKey, Companions* c) {
  uint16_t kind = 0, headerSize = 0, blockSize = 0;
  if (Result r = f->memo->ops->GetMemoInfo(f->memo, &kind, &headerSize, &blockSize)) return r;
  // Only the level-4 DBT has an enciphered form, and the cipher takes whole words.
  if (kind != kMemoKindLevel4 || (newKey && blockSize % 4 != 0)) return ErrIncompatibleForm;
  // A level-4 null memo has no value header: the table was opened without its memo file.
  if (headerSize == 0) return ErrMemoFileMissing;
  std::strcpy(c->memo.path, f->memoPath);
  NewMemo m{f->name, blockSize, static_cast<uint16_t>(newKey ? 1 : 0)};
  if (Result r = CreateBeside(f->memoPath, c->memo.temp, CreateMemo, &m)) return r;
  // Set before the open, so that EndCompanions deletes the file even when opening it fails.
  c->memo.made = true;
  uint16_t key[4] = {};
  if (newKey) std::memcpy(key, newKey, sizeof key);
  const Result r = OpenDbt4Memo(c->memo.temp, 0, 1, 0, newKey ? key : nullptr, &c->newMemo);
  cipher::Wipe(key, sizeof key);
  return r;
}

Result BeginIndex(DbfFile* f, const uint8_t* oldKey, const uint8_t* newKey, Companions* c) {
  if (!CompanionPath(f->path, 'X', c->index.path, sizeof c->index.path)) return ErrInvalidFileName;
  uint16_t out = 0;
  if (Result r = CreateBeside(c->index.path, c->index.temp, CreateEmpty, &out)) return r;
  c->index.made = true;
  Result r = RecipherIndexFile(c->index.path, out, oldKey, newKey);
  // The commit comes before the close, and its failure counts as a write failure: this file is
  // about to replace the real index.
  if (r == 0 && EngineFileCommit(out) != 0) r = ErrWriteFailed;
  EngineFileClose(out);
  // A production index that is not there stays missing: the next open deals with it.
  if (r == ErrIndexNotFound) {
    EngineFileDelete(c->index.temp);
    c->index.made = false;
    return 0;
  }
  return r;
}

// One value from the table's memo file into the new one, in pieces; the first piece carries
// the room for the value header.
Result CopyValue(MemoFile* from, MemoFile* to, const uint8_t* reference, uint8_t* newReference, uint8_t* buffer) {
  uint32_t length = 0;
  if (Result r = from->ops->GetValueLength(from, reference, &length)) return r;
  if (Result r = to->ops->StartValue(to, length, nullptr, newReference)) return r;
  for (uint32_t at = 0; at < length;) {
    // Only the first piece is read 8 bytes into the buffer. With full reads, a value of 70000
    // bytes goes over as 32768, 32768 and 4464, the last one flagged as final; an empty value ends
    // with StartValue.
    const uint16_t room = at == 0 ? kValueHeaderRoom : 0;
    const auto want = static_cast<uint16_t>(length - at < kPiece ? length - at : kPiece);
    uint16_t got = 0;
    if (Result r = from->ops->ReadValueData(from, reference, at, want, buffer + room, &got)) return r;
    // A read that yields nothing before the end would repeat this loop forever.
    if (got == 0) return ErrMemoCorrupt;
    at += got;
    if (Result r = to->ops->WriteValueData(to, buffer, got, at == length ? 1 : 0)) return r;
  }
  return 0;
}

bool Exchange(Companion* c) {
  // A companion that was never made, or is already in place, counts as success.
  if (!c->made || c->exchanged) return true;
  c->exchanged = EngineFileReplace(c->temp, c->path) == 0;
  return c->exchanged;
}

void ExchangeBack(Companion* c) {
  if (c->exchanged && EngineFileReplace(c->temp, c->path) == 0) c->exchanged = false;
}

}  // namespace

Result CreateBeside(const char* of, char* path, Result (*create)(const char* path, void* context), void* context) {
  const char* base = of;
  for (const char* p = of; *p; ++p)
    if (*p == '/') base = p + 1;
  const size_t dir = static_cast<size_t>(base - of);
  // The size of kTempName includes its terminating zero, so the directory part may take at most
  // kMaxPath + 1 - 13 bytes.
  if (dir + sizeof kTempName > kMaxPath + 1) return ErrInvalidFileName;
  Result r = ErrFileAccess;
  // Starting from ErrFileAccess lets the first attempt run; success or any other error ends the
  // loop, and after 16 taken names ErrFileAccess is the answer.
  for (int attempt = 0; attempt < kNameAttempts && r == ErrFileAccess; ++attempt) {
    // The pattern is laid down afresh each time, since EngineMakeTempName works on path in place.
    std::memcpy(path, of, dir);
    std::memcpy(path + dir, kTempName, sizeof kTempName);
    if (Result named = EngineMakeTempName(path)) return named;
    r = create(path, context);
  }
  return r;
}

// On failure, c still records what was made so far, so the caller must run EndCompanions in that
// case too.
Result BeginCompanions(DbfFile* f, const uint8_t* oldKey, const uint8_t* newKey, Companions* c) {
  *c = Companions{};
  if (f->blobFieldCount && !f->memo) return ErrMemoFileMissing;
  if (f->memo)
    if (Result r = BeginMemo(f, newKey, c)) return r;
  if (f->hasProductionIndex) return BeginIndex(f, oldKey, newKey, c);
  return 0;
}

Result CopyRecordValues(DbfFile* f, Companions* c, uint8_t* record) {
  if (!c->newMemo) return 0;
  uint8_t* buffer = nullptr;
  Result r = 0;
  for (uint16_t i = 0; r == 0 && i < f->fieldCount; ++i) {
    const FieldDesc& d = f->nativeDescs[i];
    if (!IsBlobField(d)) continue;
    uint8_t* reference = record + d.offset;
    uint32_t block = 0;
    if (!ParseMemoReference(reference, &block)) {
      r = ErrMemoCorrupt;
      break;
    }
    // Block 0 means the field has no value; its reference stays as it is.
    if (block == 0) continue;
    if (!buffer && !(buffer = static_cast<uint8_t*>(EngineAlloc(kValueHeaderRoom + kPiece)))) {
      r = ErrNoMemory;
      break;
    }
    // The new reference is kept apart until the copy is complete, because CopyValue goes on
    // reading the old file through the one in the record.
    uint8_t fresh[kMemoReferenceSize];
    r = CopyValue(f->memo, c->newMemo, reference, fresh, buffer);
    if (r == 0) std::memcpy(reference, fresh, sizeof fresh);
  }
  if (buffer) {
    cipher::Wipe(buffer, kValueHeaderRoom + kPiece);
    EngineFree(buffer);
  }
  return r;
}

Result FinishCompanions(Companions* c) {
  if (!c->newMemo) return 0;
  MemoFile* m = c->newMemo;
  // Cleared first, so that EndCompanions does not close the memo file a second time. The close
  // runs even after a failed flush, whose error takes precedence.
  c->newMemo = nullptr;
  Result r = m->ops->FlushMemo(m);
  const Result closed = m->ops->CloseMemo(m);
  return r ? r : closed;
}

Result ExchangeCompanions(Companions* c) {
  // If the index is swapped and the memo then fails, only the index has its exchanged flag set,
  // and only it is swapped back.
  if (Exchange(&c->index) && Exchange(&c->memo)) return 0;
  UndoCompanions(c);
  return ErrWriteFailed;
}

void UndoCompanions(Companions* c) {
  ExchangeBack(&c->memo);
  ExchangeBack(&c->index);
}

void EndCompanions(Companions* c) {
  // Still open only when the rewrite stopped before FinishCompanions; it is closed before its file
  // is deleted.
  if (c->newMemo) c->newMemo->ops->CloseMemo(c->newMemo);
  c->newMemo = nullptr;
  for (Companion* one : {&c->memo, &c->index})
    if (one->made) EngineFileDelete(one->temp);
}

}  // namespace dbf
