/*
 * Checks one raw index description and fills an IndexSlot with all that the file creation needs.
 * PrepareIndexSlot first decides between MDX and NDX, because the tag, path and key rules depend
 * on it; NameIndexFile then settles the path and CheckKey the key. A key that is just a field's
 * name is judged from the field itself, while other keys are compiled by DescribeExpression to
 * learn their type and length. No index file is created here, so a refused description leaves
 * nothing to undo on disk.
 */
#include "create/index_rules.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/field_types.h"
#include "create/create_paths.h"
#include "engine/binding.h"
#include "engine/database_name.h"
#include "storage/dbf/dbf_format.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/tag_key.h"

namespace {

constexpr size_t kMaxTagName = 10;
// The three digits give NextTempName room to count from TEMP000 to TEMP999.
constexpr char kTempIndexName[] = "TEMP000.NDX";
constexpr uint16_t kMdxPage = 512;
constexpr uint32_t kMaxMdxBlock = 32768;

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A text field of the description, NUL-terminated within size bytes.
void TakeText(const uint8_t* from, size_t size, char* out) {
  // Reads at most size - 1 bytes, so out needs room for size bytes and the source needs no NUL.
  const size_t n = strnlen(reinterpret_cast<const char*>(from), size - 1);
  std::memcpy(out, from, n);
  out[n] = 0;
}

bool TextEmpty(const char* text) {
  while (Blank(*text)) ++text;
  return *text == 0;
}

// The field a key text names when it is one word of letters, digits and "_" with blanks
// around it (1-based), else 0.
uint16_t FieldOfKey(const char* text, const IndexRuleContext& c) {
  while (Blank(*text)) ++text;
  char word[sizeof CreateField::name] = {};
  size_t n = 0;
  while (*text && !Blank(*text)) {
    const uint8_t ch = static_cast<uint8_t>(*text);
    const bool wordChar =
        ch == '_' || (c.langDriver ? EngineLdIsLetter(c.langDriver, ch) || EngineLdIsDigit(c.langDriver, ch)
                                   : (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z'));
    // A character such as "(" or an eleventh character means that the text is no field name. The 0
    // sends it to the expression compiler: "CITY" can match a field, "UPPER(CITY)" cannot.
    if (!wordChar || n + 1 >= sizeof word) return 0;
    word[n++] = *text++;
  }
  while (Blank(*text)) ++text;
  if (*text || n == 0) return 0;
  for (uint16_t i = 0; i < c.fieldCount; ++i)
    if (EngineLdCompareNames(c.langDriver, word, c.fields[i].name) == 0) return static_cast<uint16_t>(i + 1);
  return 0;
}

// The fields as the expression engine reads them: native types at their record offsets.
void DescribeFields(const IndexRuleContext& c, FieldDesc* out) {
  for (uint16_t i = 0; i < c.fieldCount; ++i) {
    const CreateField& f = c.fields[i];
    out[i] = FieldDesc{};
    out[i].number = static_cast<uint16_t>(i + 1);
    std::memcpy(out[i].name, f.name, sizeof f.name);
    out[i].type = f.nativeType;
    out[i].units1 = f.width;
    out[i].units2 = f.decimals;
    out[i].offset = f.offset;
    out[i].length = f.width;
  }
}

// Compiles text over the table's fields and reads its key type and length.
Result DescribeExpression(const char* text, const IndexRuleContext& c, bool numbersAsBcd, uint16_t* type,
                          uint16_t* length) {
  auto* fields = static_cast<FieldDesc*>(
      EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(FieldDesc)) * (c.fieldCount ? c.fieldCount : 1)));
  if (!fields) return ErrNoMemory;
  DescribeFields(c, fields);
  KeyBuilder* builder = nullptr;
  Result r = BuildExpressionKey(text, fields, c.fieldCount, numbersAsBcd, c.langDriver, &builder);
  // The array is gone before the builder is used below, so the builder must not depend on it after
  // BuildExpressionKey returns.
  EngineFree(fields);
  // Lack of memory is reported as it is; any other compile failure becomes ErrBadIndexDesc.
  if (r == ErrNoMemory) return r;
  if (r || !builder) return ErrBadIndexDesc;
  r = builder->ops->DescribeResult(builder, type, length) == 0 ? Result{0} : Result{ErrBadIndexDesc};
  builder->ops->Destroy(builder);
  return r;
}

Result CheckExpressionKey(IndexSlot* s, const IndexRuleContext& c) {
  uint16_t type = 0, length = 0;
  // Numbers are asked for as BCD keys for MDX only, so the same numeric expression can give letter
  // N there and F in an NDX file.
  if (Result r = DescribeExpression(s->keyExpression, c, s->isMdx, &type, &length)) return r;
  if (type == kKeyCharacter) {
    s->keyLetter = 'C';
  } else if (s->isMdx && type == kKeyBcd) {
    s->keyLetter = 'N';
  } else if (s->isMdx && (type == kKeyDouble || type == kKeyDate)) {
    s->keyLetter = 'D';
  } else if (!s->isMdx && (type == kKeyDouble || type == kKeyNumericText)) {
    s->keyLetter = 'F';
  } else if (!s->isMdx && type == kKeyDate) {
    s->keyLetter = 'D';
  } else {
    return ErrBadIndexDesc;
  }
  s->keyLength = length;
  return 0;
}

Result CheckFieldKey(IndexSlot* s, const IndexRuleContext& c, uint16_t field) {
  const CreateField& f = c.fields[field - 1];
  // The lock field cannot be a key in either kind of index.
  if (f.nativeType == PhysLockInfo) return ErrBadIndexDesc;
  const char letter = TypeLetter(f.nativeType);
  s->keyLength = f.width;
  if (!s->isMdx) {
    // NDX keys know three letters: both number types become F, dates D and characters C. Other
    // field types are refused.
    if (letter == 'N' || letter == 'F' || letter == 'D') {
      s->keyLetter = letter == 'D' ? 'D' : 'F';
    } else if (letter == 'C') {
      s->keyLetter = 'C';
    } else {
      return ErrBadIndexDesc;
    }
    return 0;
  }
  // Float fields share the letter N with numeric ones. Letters unfit for an MDX key, such as that
  // of a logical field, pass here and are refused at the end of CheckKey.
  s->keyLetter = letter == 'F' ? 'N' : letter;
  // Marks a production tag named like its own key field: tag "CITY" on field 3, "CITY", sets
  // ownField to 3. AddTableIndexes turns this into the field's tag flag.
  if (s->production && EngineLdCompareNames(c.langDriver, f.name, s->tagName) == 0) s->ownField = field;
  return 0;
}

// The key rules: the key text, field or expression, its letter and length; an MDX FOR
// condition must be logical.
Result CheckKey(IndexSlot* s, const IndexRuleContext& c) {
  if (LoadLe16(s->desc + kIndexDescExpressionKey) == 0) {
    const uint16_t field = LoadLe16(s->desc + kIndexDescKeyFields);
    // A description without an expression must name exactly one field, by its 1-based number. Its
    // name becomes the key text, so both forms continue on the same path.
    if (LoadLe16(s->desc + kIndexDescKeyFieldCount) != 1 || field < 1 || field > c.fieldCount) return ErrBadIndexDesc;
    std::strcpy(s->keyExpression, c.fields[field - 1].name);
  }
  if (TextEmpty(s->keyExpression)) return ErrBadIndexDesc;
  // Even a key marked as an expression takes the field route when its text is a single field name.
  const uint16_t field = FieldOfKey(s->keyExpression, c);
  if (Result r = field ? CheckFieldKey(s, c, field) : CheckExpressionKey(s, c)) return r;
  if (s->isMdx && s->forExpression[0]) {
    uint16_t type = 0, length = 0;
    if (Result r = DescribeExpression(s->forExpression, c, true, &type, &length)) return r;
    if (type != kKeyLogical) return ErrBadIndexDesc;
  }
  // This tests the field's width or the expression's own length, so it must come before numbers
  // and dates get their fixed lengths below.
  if (s->keyLength < 1 || s->keyLength > kMaxKeyLength) return ErrBadIndexDesc;
  if (s->isMdx && s->keyLetter != 'C' && s->keyLetter != 'D' && s->keyLetter != 'F' && s->keyLetter != 'N')
    return ErrBadIndexDesc;
  // The stored key of a number: the 12-byte decimal key in MDX files, a double in NDX files.
  if (s->keyLetter == 'N' || s->keyLetter == 'F') s->keyLength = s->isMdx ? kNumericKeyLength : kDoubleKeyLength;
  if (s->keyLetter == 'D') s->keyLength = kDoubleKeyLength;
  return 0;
}

Result NameIndexFile(IndexSlot* s, const IndexRuleContext& c) {
  // A production index takes its path from the table's; any path in the description is ignored.
  if (s->production) {
    return dbf::CompanionPath(c.tablePath, 'X', s->path, sizeof s->path) ? Result{0} : Result{ErrInvalidFileName};
  }
  char given[kIndexDescPathSize + 1] = {};
  TakeText(s->desc + kIndexDescPath, kIndexDescPathSize, given);
  if (TextEmpty(given)) {
    // Only an NDX index of a temporary table may come without a name.
    if (!c.temporary || s->isMdx) return ErrBadIndexName;
    std::strcpy(given, kTempIndexName);
  }
  // A full path needs no database: indexes added to an open table come with theirs.
  if (given[0] == '/') {
    std::strcpy(s->path, given);
  } else if (ExpandDatabaseName(c.database, given, s->path) != 0) {
    return ErrBadIndexName;
  }
  return AddMissingExtension(s->path, s->isMdx ? "MDX" : "NDX");
}

}  // namespace

Result PrepareIndexSlot(const uint8_t* desc, const IndexRuleContext& context, IndexSlot* slot, uint16_t* level) {
  *slot = IndexSlot{};
  std::memcpy(slot->desc, desc, kIndexDescSize);
  if (LoadLe16(desc + kIndexDescCaseInsensitive)) return ErrBadIndexDesc;
  char tag[kIndexDescTagNameSize + 1] = {};
  TakeText(desc + kIndexDescTagName, sizeof tag, tag);
  TakeText(desc + kIndexDescKeyExpression, kIndexDescExpressionSize, slot->keyExpression);
  TakeText(desc + kIndexDescForExpression, kIndexDescExpressionSize, slot->forExpression);
  if (TextEmpty(slot->forExpression)) slot->forExpression[0] = 0;
  slot->production = LoadLe16(desc + kIndexDescMaintained) != 0;
  // Any one of these features calls for an MDX file. A description with none of them is an NDX
  // index.
  slot->isMdx = tag[0] || LoadLe16(desc + kIndexDescDescending) || slot->production || slot->forExpression[0];
  if (slot->isMdx) {
    // The level is only ever raised: 3 becomes 4, while 5 stays. The caller's variable thus
    // gathers the need of all its slots.
    if (*level < dbf::kLevel4) *level = dbf::kLevel4;
    const size_t length = std::strlen(tag);
    // An index that is MDX only because it is descending, maintained or conditional still needs a
    // tag name and fails here without one.
    if (length < 1 || length > kMaxTagName) return ErrBadIndexName;
    std::memcpy(slot->tagName, tag, length + 1);
    EngineLdUpperName(context.langDriver, slot->tagName);
    slot->blockSize = LoadLe16(desc + kIndexDescBlockSize);
    // A block size of 0 passes and leaves the choice to the settings when the tag is created.
    if (slot->blockSize % kMdxPage != 0 || slot->blockSize > kMaxMdxBlock) return ErrBadIndexDesc;
  }
  // CheckKey comes last because it compares the upper-case tag name and relies on isMdx and
  // production, all set above.
  if (Result r = NameIndexFile(slot, context)) return r;
  return CheckKey(slot, context);
}
