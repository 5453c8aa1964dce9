// Indexes added to an existing table: empty tags of its production index or of other MDX files,
// and new NDX files; undone as a whole when one of them fails.
#include <cstring>

#include "abi/error_context.h"
#include "create/create_options.h"
#include "create/index_files.h"
#include "create/index_rules.h"
#include "create/table_create.h"
#include "create/table_remove.h"
#include "engine/binding.h"
#include "engine/error_report.h"

namespace {

// The table's fields as the index rules read them.
CreateField* FieldsOf(const FieldDesc* given, uint16_t count) {
  // At least one entry is requested, so a null result means lack of memory even for a count of 0.
  // The caller frees the array with EngineFree.
  auto* fields =
      static_cast<CreateField*>(EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(CreateField)) * (count ? count : 1)));
  if (!fields) return nullptr;
  for (uint16_t i = 0; i < count; ++i) {
    CreateField& f = fields[i];
    // At most 10 characters are copied into the zeroed entry, which leaves its last byte as the
    // NUL.
    std::memcpy(f.name, given[i].name, strnlen(given[i].name, sizeof f.name - 1));
    f.nativeType = given[i].type;
    f.width = static_cast<uint8_t>(given[i].units1);
    f.decimals = static_cast<uint8_t>(given[i].units2);
    f.offset = given[i].offset;
  }
  return fields;
}

}  // namespace

Result AddTableIndexes(const char* tablePath, const FieldDesc* fields, uint16_t fieldCount, uint32_t langDriver,
                       const uint8_t* descs, uint16_t descCount, uint16_t optionCount, const FieldDesc* optionDescs,
                       const uint8_t* optionRecord, bool uniqueNames, uint16_t* production, uint16_t* tagFlags,
                       const uint16_t* tableKey) {
  if (!tablePath || (descCount && !descs) || (fieldCount && !fields)) return ErrInvalidParameter;
  CreateSettings settings;
  if (Result r = ReadCreateOptions(optionCount, optionDescs, optionRecord, OptionUse::AddIndexes, false, langDriver,
                                   &settings))
    return r;
  settings.tableKey = tableKey;
  CreateField* table = FieldsOf(fields, fieldCount);
  auto* slots = static_cast<IndexSlot*>(
      EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(IndexSlot)) * (descCount ? descCount : 1)));
  // From here on failures are carried in r instead of returned, so that both arrays and the
  // settings are released at the single exit below.
  Result r = table && slots ? Result{0} : Result{ErrNoMemory};
  uint16_t level = settings.level;
  const IndexRuleContext context{tablePath, table, fieldCount, langDriver, nullptr, uniqueNames};
  // All the descriptions are checked before the first file is touched; a bad one ends the call
  // with nothing to undo.
  for (uint16_t i = 0; r == 0 && i < descCount; ++i)
    r = PrepareIndexSlot(descs + static_cast<size_t>(i) * kIndexDescSize, context, &slots[i], &level);
  const char* failed = tablePath;
  if (r == 0) {
    CreatedFiles files(descCount);
    r = files.ok() ? CreateIndexFiles(tablePath, slots, descCount, settings, uniqueNames, &files, &failed)
                   : Result{ErrNoMemory};
    if (r) {
      files.Undo();
    } else {
      files.Keep();
    }
  }
  // The caller's flags change only after every index was made. ownField is 1-based with 0 for
  // none, so field 3 sets tagFlags[2].
  if (r == 0) {
    for (uint16_t i = 0; i < descCount; ++i) {
      if (slots[i].production && production) *production = 1;
      if (slots[i].ownField && tagFlags) tagFlags[slots[i].ownField - 1] = 1;
    }
  }
  char where[kMaxPath + 1];
  // failed may point at a path inside slots, so the text is copied before slots is freed.
  std::strcpy(where, failed);
  EngineFree(table);
  EngineFree(slots);
  // The settings outlive CreateIndexFiles, which still reads their language driver.
  ReleaseCreateSettings(&settings);
  return r ? ReportFailure(r, kContextFilePath, where) : 0;
}
