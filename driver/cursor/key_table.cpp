#include "cursor/key_table.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "abi/byte_order.h"
#include "abi/callbacks.h"
#include "abi/sort_service.h"
#include "abi/table_desc.h"
#include "create/table_create.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "keys/numeric_key.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/key_compare.h"

namespace {

// How the sort orders the keys. Character keys of a table with the default language driver,
// and doubles turned into sort form, order as unsigned bytes. Character keys of another
// language driver order by its collation, and decimal keys by value: the digit count in
// their first word takes no part in their order, so no byte form of them keeps equal values
// together, as a tag's equal keys must stand (in record-number order).
enum class SortForm { Bytes, Double, Decimal, Collated };

struct KeyFill {
  FillTarget* target;
  SortForm form;
  uint16_t keyOffset;  // of KEYFLD in an entry
  uint16_t entrySize;
  bool writing;        // the first sorted block came: keyOrder is the target's order
  KeyOrder ascending;  // the tag's comparison; the sort applies the direction
  uint8_t* block;      // kSortMaxBlockBytes: sorted entries turned back into the index's form
};

// The comparison routine of the sort has no argument to carry the tag's order in: it is the
// order of the one fill that runs (the driver serves one call at a time).
const KeyOrder* g_collatedOrder = nullptr;

constexpr uint16_t kKeyRecordField = 1;
constexpr uint16_t kKeyField = 2;
constexpr uint64_t kSignBit = uint64_t{1} << 63;

KeyFill* FillOf(TableCursor* k) { return reinterpret_cast<KeyFill*>(k->owner); }

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void StoreLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void StoreBe64(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// A double key as bytes that sort as its value: negative numbers inverted, the others with the
// sign bit set, most significant byte first. Minus zero becomes zero, which the tag holds equal
// to it: as two byte forms they would not stand together in record-number order.
void ToSortForm(const KeyFill& fill, uint8_t* key) {
  if (fill.form != SortForm::Double) return;
  uint64_t bits = LoadLe64(key);
  if (bits == kSignBit) bits = 0;
  StoreBe64(key, bits & kSignBit ? ~bits : bits | kSignBit);
}

void FromSortForm(const KeyFill& fill, uint8_t* key) {
  if (fill.form != SortForm::Double) return;
  const uint64_t bits = LoadBe64(key);
  StoreLe64(key, bits & kSignBit ? bits & ~kSignBit : ~bits);
}

int16_t CompareCollated(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return static_cast<int16_t>(CompareKeys(*g_collatedOrder, a, b, length));
}

int16_t CompareDecimal(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t) {
  return static_cast<int16_t>(CompareNumericKeys(a, b));
}

// The key table's variants of the slots the sort calls.

Result KeySetToBegin(TableCursor* k) { return k->keySource->ops->SetToBegin(k->keySource); }

Result KeyGetRecordCount(TableCursor* k, uint32_t* count) {
  return k->keySource->ops->GetRecordCount(k->keySource, count);
}

Result KeyGetLanguageDriver(TableCursor* k, uint32_t* handle) {
  return k->keySource->ops->GetLanguageDriver(k->keySource, handle);
}

Result KeyGetFieldCompare(TableCursor* k, int16_t field, uint16_t, FieldCompareProc* routine, uint16_t* useDefault) {
  const KeyFill* fill = FillOf(k);
  FieldCompareProc proc = nullptr;
  if (field == kKeyField && fill->form == SortForm::Collated) {
    g_collatedOrder = &fill->ascending;
    proc = CompareCollated;
  } else if (field == kKeyField && fill->form == SortForm::Decimal) {
    proc = CompareDecimal;
  }
  if (routine) *routine = proc;
  if (useDefault) *useDefault = proc ? 0 : 1;
  return 0;
}

// The entries of the indexed table's next records, from where its cursor stands; at the end
// the cursor stands after its last record and the build has read its input (30 %).
Result KeyReadRecordBlock(TableCursor* k, uint32_t* count, uint8_t* buffer, uint16_t, const uint32_t* recNos) {
  if (recNos) return ErrNotSupported;
  if (!count || !buffer) return ErrInvalidParameter;
  TableCursor* source = k->keySource;
  if (source->currentRecNo == kRecNoAfterLast) {
    *count = 0;
    return ErrEndOfTable;
  }
  IndexOrder* o = k->keyOrder;
  KeyBuilder* key = nullptr;
  KeyBuilder* condition = nullptr;
  if (Result r = o->ops->GetKeyObjects(o, &key, &condition)) return r;
  uint32_t record = source->currentRecNo;
  const Result r = source->file->ops->ScanKeys(source->file, &record, count, buffer, key, condition, k->file);
  if (r != 0 && r != ErrEndOfTable) return r;
  const KeyFill& fill = *FillOf(k);
  for (uint32_t i = 0; i < *count; ++i)
    ToSortForm(fill, buffer + static_cast<size_t>(i) * fill.entrySize + fill.keyOffset);
  if (r == 0) {
    source->currentRecNo = record;
    return 0;
  }
  source->currentRecNo = kRecNoAfterLast;
  if (Result p = ReportBuildProgress(source, 30)) return p;
  return ErrEndOfTable;
}

// A sorted block for the target's order, which the first block asks for once the build
// reported 70 %; entries taken in the list's order when a list of entry numbers comes with it.
Result KeyWriteRecordBlock(TableCursor* k, uint32_t* count, const uint8_t* records, const uint16_t* indexes) {
  if (!count || !records) return ErrInvalidParameter;
  const uint32_t requested = *count;
  KeyFill* fill = FillOf(k);
  if (!fill->writing) {
    *count = 0;
    if (Result p = ReportBuildProgress(k->keySource, 70)) return p;
    IndexOrder* target = nullptr;
    if (Result p = fill->target->Prepare(fill->target, &target)) return p;
    fill->writing = true;
    k->keyOrder = target;
    *count = requested;
  }
  const uint8_t* entries = records;
  if (indexes || fill->form == SortForm::Double) {
    const size_t size = fill->entrySize;
    if (*count * size > kSortMaxBlockBytes) return ErrRecordTooLong;
    for (uint32_t i = 0; i < *count; ++i) {
      uint8_t* e = fill->block + i * size;
      std::memcpy(e, records + (indexes ? indexes[i] : i) * size, size);
      FromSortForm(*fill, e + fill->keyOffset);
    }
    entries = fill->block;
  }
  IndexOrder* o = k->keyOrder;
  return o->ops->AppendSorted(o, count, entries, nullptr);
}

void InstallVariants(TableCursor* k) {
  CursorOps& ops = k->opsTable;
  ops.SetToBegin = KeySetToBegin;
  ops.GetRecordCount = KeyGetRecordCount;
  ops.ReadRecordBlock = KeyReadRecordBlock;
  ops.WriteRecordBlock = KeyWriteRecordBlock;
  ops.GetFieldCompare = KeyGetFieldCompare;
  ops.GetLanguageDriver = KeyGetLanguageDriver;
}

// The records of the key table without their delete flag: offsets and record length one lower
// (and back before the table closes).
void ShiftRecords(TableCursor* k, int delta) {
  DbfFile* f = k->file;
  for (uint16_t i = 0; i < f->fieldCount; ++i)
    f->nativeDescs[i].offset = static_cast<uint16_t>(f->nativeDescs[i].offset + delta);
  f->recordLength = static_cast<uint16_t>(f->recordLength + delta);
  k->layout.recordLength = f->recordLength;
}

FieldDesc TextField(const char* name, uint16_t width, uint16_t number) {
  FieldDesc d{};
  d.number = number;
  std::strcpy(d.name, name);
  d.type = PhysCharacter;
  d.units1 = width;
  d.length = width;
  return d;
}

// A key table number from 100 to 999, from a generator seeded with the time.
unsigned KeyTableNumber() {
  static std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
  const unsigned r = static_cast<unsigned>(generator() % 32768);
  return 100 + r * 900 / 32768;
}

// Creates the key table under the first free name from a random number, or from the lowest
// when the numbers above it are taken; *path receives its full path.
Result CreateKeyTable(TableCursor* source, const FieldDesc* fields, uint16_t count, char* path) {
  const unsigned start = KeyTableNumber();
  for (unsigned first : {start, 100u}) {
    TableDesc d{};
    std::snprintf(d.name, sizeof d.name, "__KYT%03u", first);
    d.fieldCount = count;
    d.fields = fields;
    const CreateRequest q{source->database, &d, 0, nullptr, nullptr, 0, false, true};
    const Result r = CreateTableFiles(q, path);
    if (r != ErrInvalidFileName || first == 100) return r;
  }
  return ErrInvalidFileName;
}

}  // namespace

Result ReportBuildProgress(TableCursor* source, int16_t percent) {
  ProgressBlock block{};
  block.percent = percent;
  uint16_t answer = 0;
  if (EngineInvokeCallback(source->engineHandle, 0, kCallbackProgress, sizeof block, &block, &answer) != 0) return 0;
  return answer == kCallbackAnswerAbort ? Result{ErrInconsistent} : Result{0};
}

Result OpenKeyTable(TableCursor* source, IndexOrder* order, FillTarget* target, TableCursor** keyTable) {
  *keyTable = nullptr;
  uint8_t desc[kIndexDescSize];
  if (Result r = order->ops->GetOrderDesc(order, desc)) return r;
  uint16_t keyLength = 0, entrySize = 0;
  if (Result r = order->ops->GetKeyLayout(order, &keyLength, &entrySize)) return r;
  const bool mdx = desc[kIndexDescTagName] != 0;
  const uint16_t recordWidth = mdx ? 4 : 8;
  if (keyLength == 0 || entrySize < recordWidth + keyLength) return ErrInvalidParameter;
  const uint16_t filler = static_cast<uint16_t>(entrySize - recordWidth - keyLength);
  const FieldDesc fields[3] = {TextField("KEYREC", recordWidth, kKeyRecordField),
                               TextField("KEYFLD", keyLength, kKeyField), TextField("KEYFILLER", filler, 3)};

  auto* fill = static_cast<KeyFill*>(EngineAllocZeroed(1, sizeof(KeyFill)));
  if (fill) fill->block = static_cast<uint8_t*>(EngineAllocZeroed(1, kSortMaxBlockBytes));
  if (!fill || !fill->block) {
    if (fill) EngineFree(fill);
    return ErrNoMemory;
  }
  const IndexTag* t = order->tag;
  fill->target = target;
  fill->keyOffset = recordWidth;
  fill->entrySize = entrySize;
  fill->ascending = t->order;
  fill->ascending.descending = false;
  switch (t->key.keyType) {
    case kKeyDouble: fill->form = SortForm::Double; break;
    case kKeyBcd: fill->form = SortForm::Decimal; break;
    default: fill->form = t->order.collate ? SortForm::Collated : SortForm::Bytes; break;
  }

  char path[kMaxPath + 1];
  Result r = CreateKeyTable(source, fields, filler ? 3 : 2, path);
  TableCursor* k = nullptr;
  if (r == 0) {
    r = OpenTableCursor(source->database, reinterpret_cast<uintptr_t>(fill), path, "VELLO", kOpenReadWrite,
                        kShareExclusive, kModePhysical, 1, &k);
    if (r) EngineFileDelete(path);
  }
  if (r) {
    EngineFree(fill->block);
    EngineFree(fill);
    return r;
  }
  ShiftRecords(k, -1);
  k->keySource = source;
  k->keyOrder = order;
  InstallVariants(k);
  *keyTable = k;
  return 0;
}

Result CloseKeyTable(TableCursor* k) {
  KeyFill* fill = FillOf(k);
  g_collatedOrder = nullptr;
  ShiftRecords(k, 1);
  const Result r = CloseCursor(k);
  EngineFree(fill->block);
  EngineFree(fill);
  return r;
}
