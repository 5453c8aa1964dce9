/*
 * Makes the prepared index slots into files on disk and records each change in CreatedFiles, which
 * lets the caller undo them together. CreateIndexFiles sends MDX slots to CreateMdxTag and the
 * rest to CreateNdx, and stops at the first failure without undoing anything itself. The slots
 * must have passed PrepareIndexSlot, since their paths, key letters and key lengths are used as
 * they stand.
 */
#include "create/index_files.h"

#include <cstring>

#include "abi/byte_order.h"
#include "create/create_paths.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_format.h"
#include "storage/index/index_create.h"

namespace {

constexpr uint16_t kMdxPage = 512;
constexpr size_t kMdxTableName = 16;

NewTagDefinition DefinitionOf(const IndexSlot& s) {
  return NewTagDefinition{s.tagName,
                          s.keyExpression,
                          s.forExpression[0] ? s.forExpression : nullptr,
                          s.keyLetter,
                          s.keyLength,
                          LoadLe16(s.desc + kIndexDescDescending) != 0,
                          LoadLe16(s.desc + kIndexDescUnique) != 0,
                          LoadLe16(s.desc + kIndexDescExpressionKey)};
}

// A tag added to an existing MDX file is undone by putting the file's copy back, so that its
// other tags stay as they were whatever failed.
Result CreateMdxTag(const char* tablePath, const IndexSlot& s, const CreateSettings& settings, CreatedFiles* files) {
  const bool existed = EngineFileExists(s.path);
  if (existed)
    if (Result r = files->AddBackup(s.path)) return r;
  char tableName[kMdxTableName + 1];
  TableNameOf(tablePath, true, tableName, sizeof tableName);
  // A slot's own block size wins and 0 means the settings' one. The file takes it in pages: 4096
  // bytes become 8.
  const uint16_t blockSize = s.blockSize ? s.blockSize : settings.mdxBlockSize;
  const NewMdxFile file{s.path,           tableName,           static_cast<uint16_t>(blockSize / kMdxPage),
                        s.production,     settings.languageId, settings.langDriver,
                        settings.tableKey};
  const Result r = AddMdxTag(file, DefinitionOf(s));
  // Noted even when AddMdxTag failed, so that a new file left half made is covered by the undo.
  if (!existed && EngineFileExists(s.path)) files->AddFile(s.path);
  return r;
}

Result CreateNdx(IndexSlot* s, bool uniqueName, const CreateSettings& settings, CreatedFiles* files) {
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    if (uniqueName && EngineMakeTempName(s->path) != 0) break;
    Result r = CreateNdxFile(s->path, DefinitionOf(*s), settings.languageId, settings.tableKey);
    if (r == 0) {
      files->AddFile(s->path);
      return 0;
    }
    // With unique names ErrFileAccess is taken to mean that the name is in use and the next one is
    // tried; any other error ends the search at once.
    if (r != ErrFileAccess || !uniqueName) return r;
    if (!NextTempName(s->path)) break;
  }
  return ErrInvalidFileName;
}

}  // namespace

Result CreateIndexFiles(const char* tablePath, IndexSlot* slots, uint16_t count, const CreateSettings& settings,
                        bool uniqueNames, CreatedFiles* files, const char** failed) {
  for (uint16_t i = count; i-- > 0;) {
    IndexSlot& s = slots[i];
    // Derived again from tablePath, so a production index follows the table path given here and
    // not the one stored when the slot was prepared.
    if (s.production && !dbf::CompanionPath(tablePath, 'X', s.path, sizeof s.path)) return ErrInvalidFileName;
    *failed = s.path;
    if (Result r = s.isMdx ? CreateMdxTag(tablePath, s, settings, files) : CreateNdx(&s, uniqueNames, settings, files))
      return r;
  }
  return 0;
}
