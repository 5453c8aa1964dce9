// Code-page marks that other programs write in a table header's language byte, and the code
// page each names (from the public charts of those programs' formats).
#include <cstdint>

#include "cursor_internal.h"

namespace orval {
namespace {

struct Mark {
  uint8_t id;
  uint16_t codePage;
};

constexpr Mark kMarks[] = {
    {0x01, 437},   {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x64, 852},  {0x65, 866},   {0x66, 865},
    {0x67, 861},   {0x68, 895},  {0x69, 620},  {0x6A, 737},   {0x6B, 857},  {0x78, 950},   {0x79, 949},
    {0x7A, 936},   {0x7B, 932},  {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x96, 10007}, {0x97, 10029},
    {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253}, {0xCC, 1257},
};

bool IsForeignMark(uint8_t id) { return (id >= 1 && id <= 4) || (id >= 100 && id <= 254); }

}  // namespace

uint16_t CodePageOfTable(uint8_t languageId, uint16_t languageDriverCodePage) {
  if (!IsForeignMark(languageId)) return languageDriverCodePage;
  for (const Mark& m : kMarks)
    if (m.id == languageId) return m.codePage;
  return 0;
}

}  // namespace orval
