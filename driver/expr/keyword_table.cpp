/*
 * Holds the keyword table and answers lookups in it by name and by function number. Lookups by
 * name go through hash chains built from the table; lookups by number use a packed array of
 * argument counts or a plain scan. Since a keyword's index is also its token kind, the table, its
 * chains and the parser's constants in the header depend on one order.
 */
#include "expr/keyword_table.h"

#include <array>
#include <cstring>

#define FN(name, number, lo, hi) \
  { name, KeywordFunction, number, lo, hi }
#define OPW(name) \
  { name, KeywordOperator, kNoFunction, 0, 0 }

// A new row shifts the index of the rows after it, so kKeywordCount and the constants KwAnd,
// KwIif, KwNot and KwOr must be kept in step. Names that share a function number, FCOUNT with
// FLDCOUNT and RTRIM with TRIM, need equal argument counts, since the counts are stored per
// number.
const Keyword kKeywords[kKeywordCount] = {
    FN("ABS", 0, 1, 1),
    FN("ACOS", 3, 1, 1),
    FN("ALIAS", 12, 0, 1),
    OPW(".AND."),
    FN("ANSI", 13, 1, 1),
    FN("ASC", 17, 1, 1),
    FN("ASIN", 19, 1, 1),
    FN("AT", 22, 2, 3),
    FN("ATAN", 23, 1, 1),
    FN("ATN2", 24, 2, 2),
    FN("BITAND", 30, 2, 2),
    FN("BITLSHIFT", 31, 2, 2),
    FN("BITOR", 32, 2, 2),
    FN("BITRSHIFT", 33, 2, 2),
    FN("BITSET", 34, 2, 2),
    FN("BITXOR", 35, 2, 2),
    FN("CEILING", 41, 1, 1),
    FN("CENTER", 42, 1, 3),
    FN("CHR", 48, 1, 1),
    FN("COS", 53, 1, 1),
    FN("CTOD", 54, 1, 1),
    FN("DATABASE", 55, 0, 0),
    FN("DATE", 56, 0, 0),
    FN("DAY", 57, 1, 1),
    FN("DBF", 59, 0, 1),
    FN("DELETED", 61, 0, 1),
    FN("DIFFERENCE", 64, 2, 2),
    FN("DOW", 67, 1, 1),
    FN("DTOC", 68, 1, 1),
    FN("DTOR", 69, 1, 1),
    FN("DTOS", 70, 1, 1),
    FN("ELAPSED", 71, 2, 2),
    FN("EMPTY", 72, 1, 1),
    FN("EXP", 75, 1, 1),
    FN("FCOUNT", 78, 0, 1),
    FN("FIELD", 86, 1, 2),
    FN("FIXED", 88, 1, 1),
    FN("FLDCOUNT", 78, 0, 1),
    FN("FLOAT", 93, 1, 1),
    FN("FLOOR", 95, 1, 1),
    FN("FV", 106, 3, 3),
    FN("HTOI", 116, 1, 1),
    FN("ID", 117, 0, 0),
    FN("IIF", kNoFunction, 3, 3),
    FN("INT", 119, 1, 1),
    FN("ISALPHA", 120, 1, 1),
    FN("ISBLANK", 121, 1, 1),
    FN("ISLOWER", 123, 1, 1),
    FN("ISUPPER", 127, 1, 1),
    FN("ITOH", 128, 1, 2),
    FN("LEFT", 133, 2, 2),
    FN("LEN", 134, 1, 1),
    FN("LENNUM", 135, 1, 1),
    FN("LIKE", 136, 2, 2),
    FN("LOG", 141, 1, 1),
    FN("LOG10", 142, 1, 1),
    FN("LOWER", 144, 1, 1),
    FN("LTRIM", 145, 1, 1),
    FN("MAX", 147, 2, 2),
    FN("MEMLINES", 152, 1, 2),
    FN("MIN", 156, 2, 2),
    FN("MLINE", 157, 1, 3),
    FN("MOD", 158, 2, 2),
    FN("MONTH", 159, 1, 1),
    OPW(".NOT."),
    FN("OEM", 167, 1, 1),
    OPW(".OR."),
    FN("OS", 169, 0, 1),
    FN("PAYMENT", 172, 3, 3),
    FN("PI", 175, 0, 0),
    FN("PROPER", 180, 1, 1),
    FN("PV", 183, 3, 3),
    FN("RANDOM", 184, 0, 1),
    FN("RAT", 185, 2, 3),
    FN("RECNO", 190, 0, 1),
    FN("RECSIZE", 191, 0, 1),
    FN("REPLICATE", 193, 2, 2),
    FN("RIGHT", 195, 2, 2),
    FN("ROUND", 198, 2, 2),
    FN("RTOD", 200, 1, 1),
    FN("RTRIM", 227, 1, 1),
    FN("SECONDS", 202, 0, 0),
    FN("SIGN", 208, 1, 1),
    FN("SIN", 209, 1, 1),
    FN("SOUNDEX", 210, 1, 1),
    FN("SPACE", 211, 1, 1),
    FN("SQRT", 216, 1, 1),
    FN("STR", 217, 1, 4),
    FN("STUFF", 218, 4, 4),
    FN("SUBSTR", 219, 2, 3),
    FN("TAN", 223, 1, 1),
    FN("TIME", 225, 0, 1),
    FN("TRIM", 227, 1, 1),
    FN("UPPER", 231, 1, 1),
    FN("VAL", 233, 1, 1),
    FN("VERSION", 236, 0, 1),
    FN("YEAR", 240, 1, 1),
};

#undef FN
#undef OPW

namespace {

constexpr int kBuckets = 101;

// The bucket of a name: its first four characters folded as h = h * 4 + c. An abbreviation
// shares its first four characters with the full name, so both land in one bucket.
constexpr unsigned Bucket(const char* name) {
  unsigned h = 0;
  // "ABS" gives 65, then 65 * 4 + 66 = 326, then 326 * 4 + 83 = 1387, and so bucket 1387 % 101 =
  // 74.
  for (int i = 0; i < 4 && name[i]; ++i) h = h * 4 + static_cast<unsigned char>(name[i]);
  return h % kBuckets;
}

// Linked lists held as table indexes: head gives a bucket's first entry, next the one after an
// entry, and -1 ends the chain. An int8_t holds indexes up to 127, enough for 97 keywords.
struct Chains {
  std::array<int8_t, kBuckets> head{};
  std::array<int8_t, kKeywordCount> next{};
};

// Chains in table order, so that the first matching entry of a bucket is the first in the table.
constexpr Chains BuildChains() {
  Chains c;
  c.head.fill(-1);
  c.next.fill(-1);
  // Each entry is put at the front of its chain, so the table is walked from its end to leave the
  // lowest index first.
  for (int i = kKeywordCount - 1; i >= 0; --i) {
    const unsigned b = Bucket(kKeywords[i].name);
    c.next[i] = c.head[b];
    c.head[b] = static_cast<int8_t>(i);
  }
  return c;
}

const Chains kChains = BuildChains();

std::array<uint8_t, kFunctionCount> BuildArgCounts() {
  std::array<uint8_t, kFunctionCount> counts{};
  for (const Keyword& k : kKeywords) {
    // STR with 1 to 4 arguments is packed as 1 | 4 << 3 = 33. Entries without a number, the
    // operators and IIF, are skipped because -1 is no index.
    if (k.function >= 0) counts[k.function] = static_cast<uint8_t>(k.minArgs | k.maxArgs << 3);
  }
  return counts;
}

bool Matches(const char* tableName, const char* input) {
  const size_t tableLength = std::strlen(tableName);
  if (tableLength <= 3) return std::strcmp(tableName, input) == 0;
  const size_t inputLength = std::strlen(input);
  // "SUBS" finds SUBSTR, but "SUB" is too short and "SUBSTRING" is longer than the name.
  return inputLength >= 4 && inputLength <= tableLength && std::strncmp(tableName, input, inputLength) == 0;
}

}  // namespace

int LookUpKeyword(const char* name, int kindMask) {
  for (int i = kChains.head[Bucket(name)]; i >= 0; i = kChains.next[i]) {
    if ((kKeywords[i].kind & kindMask) && Matches(kKeywords[i].name, name)) return i;
  }
  return -1;
}

uint8_t FunctionArgCounts(int function) {
  static const std::array<uint8_t, kFunctionCount> counts = BuildArgCounts();  // built on first use
  return function >= 0 && function < kFunctionCount ? counts[function] : 0;
}

const char* FunctionName(int function) {
  for (const Keyword& k : kKeywords) {
    // The test for function >= 0 keeps kNoFunction from finding .AND., the first row with that
    // number.
    if (k.function == function && function >= 0) return k.name;
  }
  return nullptr;
}
