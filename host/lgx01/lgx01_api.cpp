// The exported routines: each resolves its handle and answers 0 (or leaves the text alone)
// for a handle that is not open.
#include "code_pages.h"
#include "collation.h"
#include "drivers.h"
#include "handles.h"
#include "lgx01.h"

namespace {

constexpr uint16_t kErrNoMemory = 0x2501;
constexpr uint16_t kErrBadLanguageDriver = 0x273B;

// The shared end of both opens: index is a finder's result, -1 when nothing matched. The handle is
// zeroed before that test, so a failed open leaves 0 with the caller and not an old value.
uint16_t OpenIndex(int index, uint32_t* handle) {
  if (!handle) return kErrBadLanguageDriver;
  *handle = 0;
  if (index < 0) return kErrBadLanguageDriver;
  *handle = lgx::OpenHandle(static_cast<size_t>(index));
  return *handle ? 0 : kErrNoMemory;
}

// True when the character has at least one of the given flags, which is how LGX01_24 asks for
// letter or digit in one call. Values from 256 up have no table entry and answer false.
bool HasFlag(uint32_t ld, uint16_t c, uint8_t flags) {
  const lgx::Driver* d = lgx::Resolve(ld);
  return d && c < 256 && (d->flags[c] & flags) != 0;
}

// Each byte is replaced by one byte, so the text keeps its length and needs no extra room.
void MapText(const uint8_t* table, char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = table[*p];
}

}  // namespace

uint16_t Lgx01Open(const char* name, uint32_t* handle) { return OpenIndex(lgx::FindDriverByName(name), handle); }

uint16_t Lgx01OpenById(uint16_t id, uint32_t* handle) { return OpenIndex(lgx::FindDriverById(id), handle); }

// The second of two closes in a row finds the slot free, or reused under a newer generation, and
// answers 0x273B.
uint16_t Lgx01Close(uint32_t handle) { return lgx::CloseHandle(handle) ? 0 : kErrBadLanguageDriver; }

// The name comes from the constant driver list, so the pointer outlives the handle.
const char* Lgx01Name(uint32_t handle) {
  const lgx::Driver* d = lgx::Resolve(handle);
  return d ? d->name : nullptr;
}

uint16_t Lgx01Id(uint32_t handle) {
  const lgx::Driver* d = lgx::Resolve(handle);
  return d ? d->id : 0;
}

uint16_t Lgx01CodePage(uint32_t handle) {
  const lgx::Driver* d = lgx::Resolve(handle);
  return d ? d->codePage : 0;
}

uint16_t Lgx01DriverCount() { return static_cast<uint16_t>(lgx::DriverCount()); }

uint16_t Lgx01DescribeDriver(uint16_t index, Lgx01DriverInfo* info) {
  if (!info || index >= lgx::DriverCount()) return kErrBadLanguageDriver;
  const lgx::Driver& d = lgx::DriverAt(index);
  *info = {d.name, d.language, d.id, d.codePage, d.ansiCodePage, d.byteOrder};
  return 0;
}

uint16_t Lgx01IsDigit(uint32_t handle, uint16_t c) { return HasFlag(handle, c, lgx::kDigit); }

// HighHalf is asked first so that an unknown code page gives 0xFFFD for ASCII bytes too.
uint32_t Lgx01CodePageToUnicode(uint16_t cp, uint8_t b) { return lgx::HighHalf(cp) ? lgx::ToUnicode(cp, b) : 0xFFFD; }

uint16_t LGX01_23(uint32_t ld, uint16_t c) { return HasFlag(ld, c, lgx::kLetter); }
uint16_t LGX01_24(uint32_t ld, uint16_t c) { return HasFlag(ld, c, lgx::kLetter | lgx::kDigit); }
uint16_t LGX01_74(uint32_t ld, uint16_t c) { return HasFlag(ld, c, lgx::kLower); }
uint16_t LGX01_75(uint32_t ld, uint16_t c) { return HasFlag(ld, c, lgx::kUpper); }

uint16_t LGX01_9(uint32_t ld, uint16_t c) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (!d) return 0;
  // Values from 256 up come back unchanged, whereas LGX01_6 drops the high byte: 0x141 stays 0x141
  // here but is looked up as 0x41 there.
  return c < 256 ? d->toUpper[c] : c;
}

// Single-byte drivers have no lead-byte state: the high byte is ignored and answered as 0.
uint16_t LGX01_6(uint32_t ld, uint16_t c) {
  const lgx::Driver* d = lgx::Resolve(ld);
  return d ? d->toLower[c & 0xFF] : 0;
}

void LGX01_64(uint32_t ld, char* text) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (d && text) MapText(d->toUpper, text);
}

void LGX01_61(uint32_t ld, char* text) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (d && text) MapText(d->toLower, text);
}

uint16_t LGX01_8(uint32_t ld, uint16_t c) {
  const lgx::Driver* d = lgx::Resolve(ld);
  return d && c < 256 ? d->sound[c] : 0;
}

void LGX01_46(uint32_t ld, char* text, uint16_t toAnsi) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (d && text) MapText(toAnsi ? d->toAnsi : d->toOem, text);
}

// The three routines differ once case matters. With a driver that is not in byte order, "ab"
// against "AC" gives -1 here and in LGX01_50, since a and A share a primary weight and b precedes
// C; LGX01_49 gives 1, since a follows A. A bad handle or null operand answers 0, the same as
// equality.
int16_t LGX01_48(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (!d || !a || !b) return 0;
  return static_cast<int16_t>(lgx::ComparePrimary(*d, a, b, length, true));
}

int16_t LGX01_49(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (!d || !a || !b) return 0;
  return static_cast<int16_t>(lgx::CompareWeights(*d, a, b, length));
}

// Without the tie break, "a" against "A" gives 0 under such a driver, where LGX01_48 gives 1 by
// byte order.
int16_t LGX01_50(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  const lgx::Driver* d = lgx::Resolve(ld);
  if (!d || !a || !b) return 0;
  return static_cast<int16_t>(lgx::ComparePrimary(*d, a, b, length, false));
}

int16_t LGX01_77(uint32_t ld, const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB, uint16_t exact) {
  const lgx::Driver* d = lgx::Resolve(ld);
  // A null operand is accepted when its length is 0 and then reads as blanks. With exact 0, an
  // empty right operand leaves nothing to compare, so the result is 0 for any left text.
  if (!d || (!a && lenA) || (!b && lenB)) return 0;
  return static_cast<int16_t>(lgx::CompareTexts(*d, a, lenA, b, lenB, exact != 0));
}
