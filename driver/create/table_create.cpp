/*
 * Turns a table description into new, empty files, checking first and changing the disk
 * afterwards. CreateTableFiles expands the name, lets Prepare fill a Work with settings, fields
 * and index slots, and only then removes a replaced table, claims the table and memo files and has
 * the index files made. The slots must be prepared before the table is written, because the header
 * from CreateDbf carries the level, production flag and tag flags they decide. A CreatedFiles list
 * gathers what was made, so a failure ends in Undo and a success in Keep.
 */
#include "create/table_create.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/error_context.h"
#include "abi/field_types.h"
#include "create/create_options.h"
#include "create/create_paths.h"
#include "create/field_rules.h"
#include "create/index_files.h"
#include "create/index_rules.h"
#include "create/table_remove.h"
#include "engine/binding.h"
#include "engine/database_name.h"
#include "engine/error_report.h"
#include "frame/ascii_text.h"
#include "frame/driver_globals.h"
#include "frame/name_check.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/memo/memo_file.h"

namespace {

constexpr char kTempTableName[] = "TEMP000";
constexpr size_t kMemoTableName = 9;  // the level-4 memo header keeps 9 characters

// The work areas of one creation, released on every path.
struct Work {
  CreateSettings settings;
  CreateField* fields = nullptr;
  IndexSlot* slots = nullptr;
  uint16_t fieldCount = 0;
  uint16_t slotCount = 0;
  uint16_t level = 5;
  bool hasBlobs = false;
  bool production = false;
  ~Work() {
    ReleaseCreateSettings(&settings);
    EngineFree(fields);
    EngineFree(slots);
  }
};

// A count of 0 still allocates one element, so a null result means only that memory ran out: a
// table without indexes gets an array of one unused slot.
template <typename T>
T* AllocArray(uint16_t count) {
  return static_cast<T*>(EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(T)) * (count ? count : 1)));
}

Result TablePathOf(const CreateRequest& q, void* database, char* path) {
  const TableDesc& d = *q.desc;
  const size_t n = strnlen(d.name, sizeof d.name);
  // Without a terminator inside the field the name has no known end, so it is refused before the
  // copy below, which takes n + 1 bytes.
  if (n == sizeof d.name) return ErrInvalidFileName;
  char name[kMaxPath + 1];
  std::memcpy(name, d.name, n + 1);
  if (n == 0) {
    if (!q.temporary) return ErrInvalidFileName;
    std::strcpy(name, kTempTableName);
  }
  if (ExpandDatabaseName(database, name, path) != 0) return ErrInvalidFileName;
  return AddMissingExtension(path, "DBF");
}

// Looks for the dot only after the last slash, so a directory's dot is not taken for an extension:
// "/a.cat/orders" has none.
bool ExtensionIs(const char* path, const char* ext) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  return dot && SameAsciiText(dot + 1, ext);
}

bool NameRuleHolds(const char* path) {
  char drive[kMaxPath + 1], dir[kMaxPath + 1], base[kMaxPath + 1], ext[kMaxPath + 1];
  return EngineSplitPath(path, drive, dir, base, ext) == 0 && TableFileNameAcceptable(path, ext);
}

// Fields, indexes and the level the files are written at.
// *fieldReported tells that a failure has been reported with the name of the field it concerns.
Result Prepare(const CreateRequest& q, const char* path, void* database, Work* w, bool* fieldReported) {
  const TableDesc& d = *q.desc;
  const uint32_t start = q.sourceLangDriver ? q.sourceLangDriver : g_driver.langDriver;
  if (Result r = ReadCreateOptions(q.optionCount, q.optionDescs, q.optionRecord, OptionUse::Create, q.temporary, start,
                                   &w->settings))
    return r;
  w->level = w->settings.level;
  if (d.fieldCount < 1 || d.fieldCount > dbf::kMaxFields) return ErrTooManyFields;
  w->fieldCount = d.fieldCount;
  if (!(w->fields = AllocArray<CreateField>(d.fieldCount))) return ErrNoMemory;
  // The field rules see the level the options gave. PrepareIndexSlot may raise w->level
  // afterwards, and the files are written at that final level.
  const CreateFieldRules rules{w->level, q.temporary, w->settings.langDriver};
  uint16_t failed = 0;
  if (Result r = BuildCreateFields(d.fields, d.fieldCount, rules, w->fields, &w->hasBlobs, &failed)) {
    if (r == ErrTooManyFields) return r;
    // One byte longer than the stored name and zeroed, so a name that fills its whole field is
    // still terminated.
    char name[sizeof d.fields[0].name + 1] = {};
    std::memcpy(name, d.fields[failed].name, sizeof d.fields[0].name);
    *fieldReported = true;
    return ReportFailure(r, kContextFieldName, name);
  }
  if (w->hasBlobs && ExtensionIs(path, "CAT")) return ErrUnknownPhysicalType;
  if (d.indexCount && !d.indexes) return ErrInvalidParameter;
  w->slotCount = d.indexCount;
  if (!(w->slots = AllocArray<IndexSlot>(d.indexCount))) return ErrNoMemory;
  const IndexRuleContext context{path, w->fields, w->fieldCount, w->settings.langDriver, database, q.temporary};
  for (uint16_t i = 0; i < d.indexCount; ++i) {
    IndexSlot& s = w->slots[i];
    if (Result r = PrepareIndexSlot(d.indexes + static_cast<size_t>(i) * kIndexDescSize, context, &s, &w->level))
      return r;
    if (s.production) w->production = true;
    // ownField counts from 1, with 0 for none: 3 sets the flag of fields[2], which CreateDbf then
    // writes into the header.
    if (s.ownField) w->fields[s.ownField - 1].tagFlag = 1;
  }
  if (d.protectionCount) return ErrNotSupported;
  return NameRuleHolds(path) ? Result{0} : Result{ErrInvalidFileName};
}

// Creates the table file exclusively and writes its header in one piece.
Result CreateDbf(const char* path, const Work& w) {
  const size_t size = dbf::NewFileSize(w.fieldCount);
  auto* image = static_cast<uint8_t*>(EngineAllocZeroed(1, static_cast<uint32_t>(size)));
  auto* fields = AllocArray<dbf::NewField>(w.fieldCount);
  // Both allocations are judged together and each later step runs only while r is 0, so every path
  // reaches the two frees at the end.
  Result r = image && fields ? Result{0} : Result{ErrNoMemory};
  for (uint16_t i = 0; r == 0 && i < w.fieldCount; ++i) {
    const CreateField& f = w.fields[i];
    fields[i] = dbf::NewField{f.name, f.nativeType, f.width, f.decimals, f.tagFlag};
  }
  EngineDate date{};
  if (r == 0) r = EngineGetDate(&date);
  if (r == 0)
    r = dbf::BuildNewTable(fields, w.fieldCount, w.level, w.settings.languageId, w.production ? 1 : 0, date.year,
                           static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day), image, size);
  uint16_t handle = 0;
  if (r == 0) r = EngineFileCreateNew(path, &handle, 0);
  if (r == 0) {
    uint32_t at = 0, done = 0;
    if (EngineFileSeek(handle, 0, 0, &at) != 0 ||
        EngineFileWriteCount(handle, image, static_cast<uint32_t>(size), &done) != 0 || done != size)
      r = ErrWriteFailed;
    EngineFileClose(handle);
    // The caller lists the file only after success, so a partly written one has to be deleted
    // here.
    if (r) EngineFileDelete(path);
  }
  EngineFree(image);
  EngineFree(fields);
  return r;
}

Result CreateMemo(const char* tablePath, const char* memoPath, const Work& w) {
  if (w.level == dbf::kLevel3) return CreateDbt3File(memoPath);
  char name[kMemoTableName + 1];
  TableNameOf(tablePath, false, name, sizeof name);
  return CreateDbt4File(memoPath, name, w.settings.memoBlockSize, 0);
}

// The table file, its memo file, and room for its production index. A temporary table moves on
// to the next free name when another program takes one of its files first.
Result ClaimTableFiles(char* path, bool temporary, const Work& w, CreatedFiles* files, const char** failed) {
  char memo[kMaxPath + 1], production[kMaxPath + 1];
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    if (temporary && EngineMakeTempName(path) != 0) break;
    *failed = path;
    if (!dbf::CompanionPath(path, 'T', memo, sizeof memo) ||
        !dbf::CompanionPath(path, 'X', production, sizeof production))
      return ErrInvalidFileName;
    Result r = CreateDbf(path, w);
    if (r == 0) {
      files->AddFile(path);
      *failed = memo;
      if (w.hasBlobs && (r = CreateMemo(path, memo, w)) == 0) files->AddFile(memo);
      if (r == 0 && w.production && EngineFileExists(production)) {
        *failed = production;
        r = ErrFileAccess;
      }
      if (r) files->Undo();
    }
    if (r != ErrFileAccess || !temporary) return r;
    if (!NextTempName(path)) break;
  }
  return ErrInvalidFileName;
}

// A temporary table's final names go back to the caller, once each is known to fit.
Result WriteBackNames(const char* path, const Work& w, TableDesc* d) {
  // All lengths are checked before the first write, so an index path that is too long leaves the
  // description unchanged.
  for (uint16_t i = 0; i < w.slotCount; ++i)
    if (std::strlen(w.slots[i].path) >= kIndexDescPathSize) return ErrInvalidFileName;
  std::strcpy(d->name, path);
  for (uint16_t i = 0; i < w.slotCount; ++i) {
    uint8_t* name = d->indexes + static_cast<size_t>(i) * kIndexDescSize + kIndexDescPath;
    // Clearing the whole field first removes the rest of a longer old name and leaves the new one
    // terminated.
    std::memset(name, 0, kIndexDescPathSize);
    std::memcpy(name, w.slots[i].path, std::strlen(w.slots[i].path));
  }
  return 0;
}

}  // namespace

Result CreateTableFiles(const CreateRequest& q, char* tablePath) {
  if (!q.desc) return ErrInvalidParameter;
  void* database = q.database;
  if (q.temporary && !database && EngineGetDefaultDatabase(0, 0, &database) != 0) return ErrInvalidParameter;
  char path[kMaxPath + 1];
  if (Result r = TablePathOf(q, database, path)) return ReportFailure(r, kContextFilePath, q.desc->name);
  Work w;
  bool fieldReported = false;
  // Runs before anything is removed, so a description that is refused leaves an existing table as
  // it was.
  if (Result r = Prepare(q, path, database, &w, &fieldReported))
    return fieldReported ? r : ReportFailure(r, kContextFilePath, path);
  if (q.replace && !q.temporary)
    if (Result r = RemoveReplacedTable(path, w.slots, w.slotCount, w.settings.langDriver))
      return ReportFailure(r, kContextFilePath, path);
  // Room for the table, its memo and one file per slot: three indexes give 5 entries.
  CreatedFiles files(static_cast<uint16_t>(w.slotCount + 2));
  if (!files.ok()) return ErrNoMemory;
  const char* failed = path;
  Result r = ClaimTableFiles(path, q.temporary, w, &files, &failed);
  if (r == 0) r = CreateIndexFiles(path, w.slots, w.slotCount, w.settings, q.temporary, &files, &failed);
  if (r == 0 && q.temporary) r = WriteBackNames(path, w, q.desc);
  // Undo has to be called here, since the destructor of files keeps what was made.
  if (r) {
    char where[kMaxPath + 1];
    std::strcpy(where, failed);
    files.Undo();
    return ReportFailure(r, kContextFilePath, where);
  }
  files.Keep();
  if (tablePath) std::strcpy(tablePath, path);
  return 0;
}
