/*
 * Turns the option descriptors of a table creation or index addition into a CreateSettings.
 * ReadCreateOptions starts from the configured values, lets ApplyOption overwrite them one option
 * at a time and checks the ranges once at the end, so a bad configured level or MDX block size
 * fails just as a bad option does. The numbers stay signed 32-bit until then, which lets -1 carry
 * a parse failure to that check. A language driver opened on the way belongs to the settings until
 * ReleaseCreateSettings; one passed in stays the caller's.
 */
#include "create/create_options.h"

#include <cstring>

#include "abi/table_desc.h"
#include "engine/binding.h"
#include "frame/ascii_text.h"
#include "frame/create_defaults.h"
#include "frame/entry_value.h"

namespace {

// The configuration's value buffers are 81 bytes; no option value is longer.
constexpr size_t kValueSize = 81;
constexpr uint32_t kMdxPage = 512;
constexpr uint32_t kMaxMdxBlock = 32768;  // 64 pages
constexpr uint32_t kMemoUnit = 64;
constexpr uint32_t kMaxMemoBlock = 32768;

// A whole number with blanks around it, or -1.
int32_t ParseNumber(const char* text) {
  while (*text == ' ') ++text;
  int64_t value = 0;
  const char* digits = text;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + (*text++ - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483647 passes, 2147483648 gives -1.
    if (value > 0x7FFFFFFF) return -1;
  }
  if (text == digits) return -1;
  while (*text == ' ') ++text;
  return *text ? -1 : static_cast<int32_t>(value);
}

bool LevelValid(int32_t level) { return level >= 3 && level <= 5; }
bool MdxBlockValid(int32_t size) { return size >= 512 && size <= int32_t{kMaxMdxBlock} && size % kMdxPage == 0; }
bool MemoBlockValid(int32_t size) { return size >= 64 && size <= int32_t{kMaxMemoBlock} && size % kMemoUnit == 0; }

Result OpenLanguageDriver(const char* name, CreateSettings* s) {
  uint32_t ld = 0;
  if (EngineLdOpen(name, &ld) != 0) return ErrBadLanguageDriver;
  uint16_t id = 0;
  if (EngineLdGetId(ld, &id) != 0 || id > 0xFF) {
    EngineLdClose(&ld);
    return ErrBadLanguageDriver;
  }
  // Runs only once the new driver is open and its id fits a byte. A repeated option thus closes
  // the driver opened by the earlier one, while a driver the caller passed in is left open.
  ReleaseCreateSettings(s);
  s->langDriver = ld;
  s->ownsLangDriver = true;
  s->languageId = static_cast<uint8_t>(id);
  return 0;
}

Result ApplyOption(const FieldDesc& desc, const uint8_t* record, OptionUse use, bool temporary, int32_t* level,
                   int32_t* mdxBlock, int32_t* memoBlock, CreateSettings* s) {
  char name[sizeof desc.name + 1];
  // The descriptor's name may fill its array without a NUL, so the copy is one byte longer and
  // terminated here.
  std::memcpy(name, desc.name, sizeof desc.name);
  name[sizeof desc.name] = 0;
  char value[kValueSize];
  if (!CopyEntryValue(desc, record, value, sizeof value)) return ErrBadConfigValue;
  if (SameAsciiText(name, kCreateOptionLevel)) {
    if (!temporary) *level = ParseNumber(value);
  } else if (SameAsciiText(name, kCreateOptionMdxBlockSize)) {
    *mdxBlock = ParseNumber(value);
  } else if (SameAsciiText(name, kCreateOptionMemoBlockSize)) {
    if (use == OptionUse::Create) *memoBlock = ParseNumber(value);
  } else if (SameAsciiText(name, kCreateOptionLangDriver) && use == OptionUse::Create) {
    return OpenLanguageDriver(value, s);
  } else {
    return ErrInvalidParameter;
  }
  return 0;
}

}  // namespace

Result ReadCreateOptions(uint16_t count, const FieldDesc* descs, const uint8_t* record, OptionUse use, bool temporary,
                         uint32_t langDriver, CreateSettings* out) {
  *out = CreateSettings{};
  if (count && (!descs || !record)) return ErrInvalidParameter;
  out->langDriver = langDriver;
  uint16_t id = 0;
  // An id above 255 leaves languageId at 0 here, whereas OpenLanguageDriver refuses such a driver.
  if (langDriver && EngineLdGetId(langDriver, &id) == 0 && id <= 0xFF) out->languageId = static_cast<uint8_t>(id);
  int32_t level = ConfiguredCreateValue(kCreateOptionLevel, kDefaultTableLevel);
  int32_t mdxBlock = ConfiguredCreateValue(kCreateOptionMdxBlockSize, kDefaultMdxBlockSize);
  int32_t memoBlock = ConfiguredCreateValue(kCreateOptionMemoBlockSize, kDefaultMemoBlockSize);
  for (uint16_t i = 0; i < count; ++i) {
    if (Result r = ApplyOption(descs[i], record, use, temporary, &level, &mdxBlock, &memoBlock, out)) {
      ReleaseCreateSettings(out);
      return r;
    }
  }
  if (!LevelValid(level) || !MdxBlockValid(mdxBlock) || (use == OptionUse::Create && !MemoBlockValid(memoBlock))) {
    ReleaseCreateSettings(out);
    return ErrInvalidParameter;
  }
  // The casts of level and MDX block size lose nothing after the checks: even 32768 fits an
  // unsigned 16-bit field.
  out->level = static_cast<uint16_t>(level);
  out->mdxBlockSize = static_cast<uint16_t>(mdxBlock);
  out->memoBlockSize = static_cast<uint16_t>(memoBlock);
  return 0;
}

void ReleaseCreateSettings(CreateSettings* settings) {
  // Clearing the flag afterwards makes a second call do nothing.
  if (settings->ownsLangDriver) EngineLdClose(&settings->langDriver);
  settings->ownsLangDriver = false;
}
