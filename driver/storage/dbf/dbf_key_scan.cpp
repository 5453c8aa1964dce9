// The key scan of an index build (slot 19): the index entries of the next records, walked in
// physical order straight through the block cache. Records are read in place in their blocks
// (a record that straddles two blocks, and every record of an enciphered table, deciphered, is
// assembled in the object's buffer); deleted records
// get entries like the others. The scan continues from the record window that the previous
// batch left, so a table is read block by block with the read-ahead hint set.
#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/index/key_builder.h"

namespace dbf {
namespace {

// Where the parts of an entry lie, taken from the key table's fields KEYREC, KEYFLD and
// KEYFILLER.
struct EntryLayout {
  uint16_t recordWidth;  // 4, or 8: four zero bytes before the number
  uint16_t keyOffset;
  uint16_t keyLength;
  uint16_t fillerOffset;
  uint16_t fillerWidth;  // 0 without a third field
  uint16_t size;
};

// The key table's fields stand one after the other from its first field's offset (1 in the
// file, 0 once the key table's cursor has lowered them), and an entry is the record from there.
Result LayoutOf(const DbfFile* keyTable, KeyBuilder* keyBuilder, EntryLayout* out) {
  if (!keyTable || keyTable->fieldCount < 2 || keyTable->fieldCount > 3) return ErrInvalidParameter;
  const FieldDesc* d = keyTable->nativeDescs;
  const uint32_t base = d[0].offset;
  uint32_t end = base;
  for (uint16_t i = 0; i < keyTable->fieldCount; ++i) {
    if (d[i].offset != end || d[i].length == 0) return ErrInvalidParameter;
    end += d[i].length;
  }
  if (end != keyTable->recordLength && end + 1 != keyTable->recordLength) return ErrInvalidParameter;
  if (d[0].length != 4 && d[0].length != 8) return ErrInvalidParameter;
  // The builder writes its own key length: it must be the width the entries give the key.
  uint16_t keyType = 0, keyLength = 0;
  if (keyBuilder->ops->DescribeResult(keyBuilder, &keyType, &keyLength) == ResultOk && keyLength != d[1].length)
    return ErrInvalidParameter;
  out->recordWidth = d[0].length;
  out->keyOffset = static_cast<uint16_t>(d[1].offset - base);
  out->keyLength = d[1].length;
  out->fillerOffset = keyTable->fieldCount == 3 ? static_cast<uint16_t>(d[2].offset - base) : 0;
  out->fillerWidth = keyTable->fieldCount == 3 ? d[2].length : 0;
  out->size = static_cast<uint16_t>(end - base);
  return ResultOk;
}

bool Accepts(KeyBuilder* forCondition, const uint8_t* record, uint32_t number) {
  if (!forCondition) return true;
  bool truth = false;
  return forCondition->ops->EvaluateCondition(forCondition, record, number, &truth) == ResultOk && truth;
}

}  // namespace

Result ScanKeys(DbfFile* f, uint32_t* record, uint32_t* count, uint8_t* entries, KeyBuilder* keyBuilder,
                KeyBuilder* forCondition, DbfFile* keyTable) {
  if (f->failed) return ErrFileUnusable;
  if (!record || !count || !entries || *count == 0 || !keyBuilder) return ErrInvalidParameter;
  EntryLayout layout{};
  if (Result r = LayoutOf(keyTable, keyBuilder, &layout)) return r;

  const uint32_t wanted = *count;
  const uint32_t total = HeaderCount(f);
  const uint32_t blockSize = BlockSize(f);
  const uint32_t length = f->recordLength;
  uint32_t r = *record + 1;
  // Keys for records the header counts and the file lacks would index blank or half records.
  if (IsShort(f)) return Report(f, ErrFileCorrupt);
  if (*record >= total) {
    *count = 0;
    return ErrEndOfTable;
  }

  // A new scan of a file that others share reads what the file holds now.
  if (*record == 0 && !UsesCacheOnly(f)) EngineCacheDropFile(f->cacheKey);
  uint32_t block = 0, offset = 0;
  if (*record != 0 && *record == f->windowRecord && f->windowBlock) {
    f->readAheadHint = 1;
    f->writeBehindHint = 1;
    offset = f->windowOffset + length;
    if (offset < blockSize) block = f->windowBlock;
  } else {
    f->readAheadHint = 0;
    f->writeBehindHint = 0;
  }
  if (!block) {
    const uint64_t position = RecordOffset(r, length, f->headerLength);
    block = static_cast<uint32_t>(position / blockSize + 1);
    offset = static_cast<uint32_t>(position % blockSize);
  }
  uint8_t* data = nullptr;
  if (Result g = TakeBlock(f, block, &data, false)) return g;

  uint8_t* straddle = f->recordPinned && f->pinnedHandle == 0 ? f->readBuffer : f->recordBuffer;
  uint8_t* entry = entries;
  uint32_t stored = 0;
  for (;;) {
    const bool straddles = offset + length > blockSize;
    const uint32_t examinedBlock = block;
    const uint32_t examinedOffset = offset;
    const uint8_t* image = data + offset;
    if (straddles) {
      const uint32_t first = blockSize - offset;
      std::memcpy(straddle, data + offset, first);
      if (Result g = TakeBlock(f, ++block, &data, false)) return g;
      std::memcpy(straddle + first, data, length - first);
      image = straddle;
      offset = length - first;
    } else {
      // An enciphered record is keyed from its plain bytes, never in the cached block.
      if (f->enciphered) {
        std::memcpy(straddle, data + offset, length);
        image = straddle;
      }
      offset += length;
    }
    if (f->enciphered) cipher::Decipher(straddle, length, reinterpret_cast<const uint8_t*>(f->tableKey));
    if (Accepts(forCondition, image, r)) {
      if (keyBuilder->ops->BuildKey(keyBuilder, image, r, entry + layout.keyOffset) != ResultOk) {
        *count = stored;
        return ErrKeyBuildFailed;
      }
      std::memset(entry, 0, layout.recordWidth);
      StoreBe32(entry + layout.recordWidth - 4, r);
      if (layout.fillerWidth) std::memset(entry + layout.fillerOffset, 0, layout.fillerWidth);
      entry += layout.size;
      ++stored;
    }
    f->windowRecord = r;
    f->windowBlock = examinedBlock;
    f->windowOffset = static_cast<uint16_t>(examinedOffset);
    f->windowInBuffer = straddles || f->enciphered ? 1 : 0;
    if (++r > total) {
      *count = stored;
      return ErrEndOfTable;
    }
    if (stored == wanted) break;
    if (offset >= blockSize) {
      offset -= blockSize;
      if (Result g = TakeBlock(f, ++block, &data, false)) return g;
    }
  }
  *record = r - 1;
  return ResultOk;
}

}  // namespace dbf
