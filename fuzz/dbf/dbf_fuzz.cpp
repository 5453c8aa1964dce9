// Arbitrary bytes as a DBF file: the header checks on an image of exactly the header's length,
// then an open of the bytes as a table file in both strategies (with a table key for an
// enciphered one), reading its records singly and in batches, appending one and dropping it
// again, and closing; then, held exclusively for writing, a pack and an empty of it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "scratch_dir.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_check.h"
#include "storage/lock/lock_manager.h"

namespace {

std::string g_path;
volatile uint8_t g_sink;  // keeps the record reads
// The bytes 01 23 45 67 89 AB CD EF.
const uint16_t kTableKey[4] = {0x2301, 0x6745, 0xAB89, 0xEFCD};

Result OpenById(void*, uint8_t id, uint32_t* ld) { return EngineLdOpenById(id, ld); }
void CloseLd(void*, uint32_t ld) { EngineLdClose(&ld); }
void UpperName(void*, uint32_t ld, char* name) { EngineLdUpperName(ld, name); }

void CheckBytes(const uint8_t* data, size_t size) {
  if (size < dbf::kHeaderSize) return;
  std::vector<uint8_t> start(data, data + dbf::kHeaderSize);
  dbf::HeaderStart s{};
  if (dbf::CheckHeaderStart(start.data(), true, &s) != 0 || size < s.headerLength) return;
  std::vector<uint8_t> header(data, data + s.headerLength);
  uint16_t count = dbf::CountDescriptors(header.data(), s.headerLength);
  std::vector<dbf::DbfField> fields(count ? count : 1);
  dbf::LanguageServices ld{nullptr, OpenById, CloseLd, UpperName};
  dbf::HeaderCheck check{};
  if (dbf::CheckHeaderRest(s, header.data(), count, data[0] & 1, ld, fields.data(), &check) == 0 &&
      check.languageDriver)
    EngineLdClose(&check.languageDriver);
}

void UseTable(DbfFile* f) {
  uint8_t* record = nullptr;
  uint32_t last = f->recordCount;
  for (uint32_t n = 1; n <= last && n <= 64; ++n)
    if (f->ops->ReadRecord(f, n, &record) == 0) g_sink = static_cast<uint8_t>(record[0] ^ record[f->recordLength - 1]);
  if (last > 64) f->ops->ReadRecord(f, last, &record);
  std::vector<uint8_t> batch(static_cast<size_t>(f->recordLength) * 64);
  for (uint16_t includeDeleted : {0, 1}) {
    uint32_t at = 1, count = 64;
    uint16_t stale = 0, stopped = 0;
    if (f->ops->ReadRecordBatch(f, includeDeleted, nullptr, &at, &count, batch.data(), nullptr, nullptr, 0, &stale,
                                &stopped) == 0 &&
        count)
      g_sink = batch[static_cast<size_t>(count) * f->recordLength - 1];
  }
  if (f->readOnly) return;
  uint32_t first = 0;
  if (f->ops->AppendRecords(f, 1, &first) != 0) return;
  if (f->ops->GetRecordForUpdate(f, first, &record, 0) == 0) {
    f->ops->BlankRecord(f, record);
    f->ops->ReleaseRecord(f, 1);
  }
  f->ops->DropLastRecords(f, 1);
  f->ops->Flush(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeScratchDir("fuzz_dbf") + "/T.DBF";
  if (EngineLdOpenDefault(&g_driver.langDriver) != 0) std::abort();
  if (LockManagerCreate(0, 1, 1, &g_driver.lockManager) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckBytes(data, size);
  for (uint16_t shareMode : {1, 0}) {
    FILE* out = std::fopen(g_path.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    DbfFile* f = nullptr;
    TableLock* lock = nullptr;
    uint16_t hasProductionIndex = 0;
    // Plain tables ignore the key; enciphered ones are deciphered with it (corpus/enciphered is
    // enciphered with it), and a wrong one must be told from garbage.
    if (OpenDbfFile(g_path.c_str(), 1, shareMode, &f, &hasProductionIndex, &lock, 0, kTableKey) == 0) {
      UseTable(f);
      lock->ops->Release(lock);
      f->ops->Close(f);
    }
    EngineCacheReleaseClass(kCacheClassDbf);
  }
  DbfFile* f = nullptr;
  TableLock* lock = nullptr;
  uint16_t hasProductionIndex = 0;
  if (OpenDbfFile(g_path.c_str(), 0, 1, &f, &hasProductionIndex, &lock, 0, kTableKey) == 0) {
    if (f->ops->Pack(f, 0, 0) == 0) UseTable(f);
    f->ops->Zap(f);
    lock->ops->Release(lock);
    f->ops->Close(f);
  }
  EngineCacheReleaseClass(kCacheClassDbf);
  return 0;
}
