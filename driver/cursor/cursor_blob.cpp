// BLOB slots of a cursor. The marker in a record is '!', the 16-bit slot number, three unused
// bytes and a 32-bit token; it counts only when its slot is in use and holds the same token, so
// a stale or copied marker never reaches another slot's object.
#include "cursor/cursor_blob.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/engine_blob.h"
#include "engine/binding.h"
#include "engine/error_report.h"
#include "fields/field_access.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"

namespace {

constexpr uint8_t kMarkerByte = '!';
constexpr size_t kMarkerSlotAt = 1;
constexpr size_t kMarkerTokenAt = 6;

uint32_t NextToken() {
  static uint32_t last = 0;
  if (++last == 0) ++last;
  return last;
}

uint16_t SlotCount(const TableCursor* c) { return static_cast<uint16_t>(2 * c->file->blobFieldCount); }

struct BlobField {
  const FieldDesc* desc;
  uint8_t* bytes;  // the field's 10 bytes in the caller's record
};

Result Locate(TableCursor* c, uint8_t* record, uint16_t number, BlobField* out) {
  if (!record) return ErrInvalidParameter;
  ResolvedField f;
  if (Result r = ResolveField(c->translation, c->layout, static_cast<int16_t>(number), &f)) return r;
  if (f.tableField == 0 || !IsBlobType(f.desc->type) || f.length < kMemoReferenceSize || !c->blobSlots)
    return ErrNotBlobField;
  *out = {f.desc, record + f.offset};
  return 0;
}

void WriteMarker(uint8_t* bytes, uint16_t slot, uint32_t token) {
  std::memset(bytes, 0, kMemoReferenceSize);
  bytes[0] = kMarkerByte;
  StoreLe16(bytes + kMarkerSlotAt, slot);
  StoreLe32(bytes + kMarkerTokenAt, token);
}

// The read rights of a protected table's user on the field.
Result CheckRead(const TableCursor* c, const FieldDesc* desc) {
  const RightsBlock* rights = c->translation.rights;
  if (!rights) return 0;
  if (!rights->read) return ErrNoTableRight;
  return desc->rights == kFieldRightNone ? Result{ErrNoFieldRight} : Result{0};
}

Result CheckWrite(const TableCursor* c, const FieldDesc* desc) {
  const RightsBlock* rights = c->translation.rights;
  if (!rights) return 0;
  if (!rights->modify || !rights->read) return ErrNoTableRight;
  return desc->rights == kFieldRightFull ? Result{0} : Result{ErrNoFieldRight};
}

Result CloseSlot(TableCursor* c, uint16_t slot) {
  BlobSlot& s = c->blobSlots[slot];
  auto* blob = static_cast<EngineBlob*>(s.blob);
  --c->openBlobCount;
  s.blob = nullptr;
  s.inUse = 0;
  s.token = 0;
  return blob->ops->BlobClose(blob);
}

Result ReportField(const FieldDesc* desc, Result code) { return ReportFailure(code, kContextFieldName, desc->name); }

// Closes the field's BLOB and puts the reference it replaced back into the record.
Result FreeField(TableCursor* c, uint8_t* bytes, uint16_t slot) {
  std::memcpy(bytes, c->blobSlots[slot].reference, kMemoReferenceSize);
  return CloseSlot(c, slot);
}

// The open BLOB of a field of the record, after the rights to read it or to write it.
Result OpenedBlob(TableCursor* c, uint8_t* record, uint16_t number, bool write, EngineBlob** blob) {
  BlobField f;
  if (Result r = Locate(c, record, number, &f)) return r;
  const uint16_t slot = BlobMarkerSlot(c, f.bytes);
  if (!slot) return ErrBlobNotOpen;
  if (Result r = write ? CheckWrite(c, f.desc) : CheckRead(c, f.desc)) return r;
  *blob = static_cast<EngineBlob*>(c->blobSlots[slot].blob);
  return 0;
}

}  // namespace

bool IsBlobType(uint16_t type) { return type == PhysMemo || type == PhysOle || type == PhysBinary; }

uint16_t BlobMarkerSlot(const TableCursor* c, const uint8_t* bytes) {
  if (!c->blobSlots || bytes[0] != kMarkerByte) return 0;
  const uint16_t slot = LoadLe16(bytes + kMarkerSlotAt);
  if (slot == 0 || slot > SlotCount(c)) return 0;
  const BlobSlot& s = c->blobSlots[slot];
  return s.inUse && s.token == LoadLe32(bytes + kMarkerTokenAt) ? slot : 0;
}

Result CursorOpenBlob(TableCursor* c, uint8_t* record, uint16_t number, uint16_t mode) {
  BlobField f;
  if (Result r = Locate(c, record, number, &f)) return r;
  if (Result r = CheckRead(c, f.desc)) return r;
  if (BlobMarkerSlot(c, f.bytes)) return ErrBlobAlreadyOpen;
  MemoFile* memo = c->file->memo;
  if (!memo) return ErrMemoFileMissing;
  // The slot is chosen before the engine opens the value, so that a full table leaves nothing
  // open behind it.
  uint16_t slot = 1;
  while (slot <= SlotCount(c) && c->blobSlots[slot].inUse) ++slot;
  if (slot > SlotCount(c)) return ErrTooManyBlobs;
  uint16_t headerSize = 0, blockSize = 0;
  if (Result r = memo->ops->GetMemoInfo(memo, nullptr, &headerSize, &blockSize)) return r;
  uint32_t block = 0;
  const bool parsed = ParseMemoReference(f.bytes, &block);
  // A number no memo file can hold still names a value: the memo file answers that it is damaged.
  const char* reference = !parsed || block ? reinterpret_cast<const char*>(f.bytes) : nullptr;
  void* blob = nullptr;
  if (Result r = EngineOpenBlob(c->database, memo, headerSize, blockSize, static_cast<int16_t>(mode), reference,
                                kMemoReferenceSize, kBlobOpenConstant, &blob))
    return r;
  BlobSlot& s = c->blobSlots[slot];
  s.blob = blob;
  std::memcpy(s.reference, f.bytes, kMemoReferenceSize);
  s.inUse = 1;
  s.openMode = mode;
  s.token = NextToken();
  WriteMarker(f.bytes, slot, s.token);
  ++c->openBlobCount;
  return 0;
}

Result CursorGetBlobSize(TableCursor* c, uint8_t* record, uint16_t number, uint32_t* size) {
  EngineBlob* blob = nullptr;
  if (Result r = OpenedBlob(c, record, number, false, &blob)) return r;
  return blob->ops->BlobGetSize(blob, size);
}

Result CursorGetBlob(TableCursor* c, uint8_t* record, uint16_t number, uint32_t offset, uint32_t length, void* buffer,
                     uint32_t* count) {
  EngineBlob* blob = nullptr;
  if (Result r = OpenedBlob(c, record, number, false, &blob)) return r;
  return blob->ops->BlobRead(blob, offset, length, buffer, count);
}

Result CursorPutBlob(TableCursor* c, uint8_t* record, uint16_t number, uint32_t offset, uint32_t length,
                     const void* buffer) {
  EngineBlob* blob = nullptr;
  if (Result r = OpenedBlob(c, record, number, true, &blob)) return r;
  return blob->ops->BlobWrite(blob, offset, length, buffer);
}

Result CursorTruncateBlob(TableCursor* c, uint8_t* record, uint16_t number, uint32_t length) {
  EngineBlob* blob = nullptr;
  if (Result r = OpenedBlob(c, record, number, true, &blob)) return r;
  return blob->ops->BlobTruncate(blob, length);
}

Result CursorFreeBlob(TableCursor* c, uint8_t* record, uint16_t number) {
  if (number != 0) {
    BlobField f;
    if (Result r = Locate(c, record, number, &f)) return r;
    const uint16_t slot = BlobMarkerSlot(c, f.bytes);
    if (!slot) return ReportField(f.desc, ErrBlobNotOpen);
    return FreeField(c, f.bytes, slot);
  }
  if (!record) return ErrInvalidParameter;
  if (!c->blobSlots) return 0;
  const TranslationState& t = c->translation;
  const uint16_t count = t.mapCount ? t.mapCount : c->layout.fieldCount;
  Result result = 0;
  for (uint16_t k = 1; k <= count; ++k) {
    BlobField f;
    if (Locate(c, record, k, &f) != 0) continue;
    const uint16_t slot = BlobMarkerSlot(c, f.bytes);
    if (!slot) continue;
    if (Result r = FreeField(c, f.bytes, slot)) result = ReportField(f.desc, r);
  }
  return result;
}

Result CursorCloseAllBlobs(TableCursor* c) {
  if (!c->blobSlots) return 0;
  Result result = 0;
  for (uint16_t slot = 1; slot <= SlotCount(c); ++slot)
    if (c->blobSlots[slot].inUse)
      if (Result r = CloseSlot(c, slot)) result = r;
  return result;
}
