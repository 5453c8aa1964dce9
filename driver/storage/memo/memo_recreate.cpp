// A table's memo file made again in the form the configured level gives it.
#include "engine/binding.h"
#include "frame/create_defaults.h"
#include "storage/memo/memo_internal.h"

namespace {

// Replaces the memo file at a path with a new one, in the form chosen by the higher of the table's
// own level and the configured one, and hands the resulting level back through the caller's
// pointer.
constexpr uint16_t kLowestLevel = 3;
constexpr uint16_t kLevelOfTheLevel4Form = 4;
constexpr int32_t kHighestConfiguredLevel = 5;

// A configured level outside 3..5 is none: the default holds.
uint16_t ConfiguredLevel() {
  const int32_t level = ConfiguredCreateValue("LEVEL", kDefaultTableLevel);
  return static_cast<uint16_t>(level >= kLowestLevel && level <= kHighestConfiguredLevel ? level : kDefaultTableLevel);
}

}  // namespace

uint16_t ConfiguredMemoBlockSize() {
  const int32_t size = ConfiguredCreateValue("MEMO FILE BLOCK SIZE", kDefaultMemoBlockSize);
  return static_cast<uint16_t>(size > 0 && size <= 0xFFFF ? size : kDefaultMemoBlockSize);
}

Result RecreateMemoFile(uint16_t* level, uint16_t blockSize, uint16_t enciphered, const char* path,
                        const char* tableName) {
  const uint16_t configured = ConfiguredLevel();
  // A table never drops below its own level: 4 with 3 configured stays 4. With 3 and 5 configured,
  // wanted is 5, which takes the level 4 form, so *level ends as 4.
  const uint16_t wanted = *level > configured ? *level : configured;
  EngineFileDelete(path);
  if (wanted == kLowestLevel) {
    if (Result r = CreateDbt3File(path)) return r;
    *level = kLowestLevel;
    return 0;
  }
  if (Result r = CreateDbt4File(path, tableName, blockSize ? blockSize : ConfiguredMemoBlockSize(), enciphered))
    return r;
  *level = kLevelOfTheLevel4Form;
  return 0;
}
