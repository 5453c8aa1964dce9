// The engine's message table: the prompts, choice keywords and help texts the driver shows
// through the application's input-request callback, and the texts of its progress reports.
// Keywords fit 32-character fields, the others 128-character fields.
#include <cstring>

#include "services.h"

namespace host {
namespace {

struct Message {
  uint16_t number;
  const char* text;
};

constexpr Message kMessages[] = {
    // The production index a table announces cannot be used.
    {0x200, "The production index of this table cannot be opened."},
    {0x201, "Open read-only"},
    {0x202, "Open the table for reading only, without its index."},
    {0x203, "Open without index"},
    {0x204, "Open the table without its index and clear the table's production-index mark."},
    {0x205, "Cancel"},
    {0x206, "Do not open the table."},
    {0x207, "Rebuild from CDX"},
    {0x208, "Rebuild the production index from the tag definitions of the CDX file beside the table."},
    // The memo file a table needs is missing or of another kind.
    {0x209, "The memo file of this table is missing or of a kind this driver does not write."},
    {0x20A, "Open without memo"},
    {0x20B, "Open the table without memo values; memo fields read as empty."},
    {0x20C, "Create empty memo"},
    {0x20D, "Create a new, empty memo file; the values of the old one are lost."},
    {0x20E, "Cancel"},
    {0x20F, "Do not open the table."},
    {0x210, "Convert to DBT"},
    {0x211, "Copy every memo value into a new DBT memo file that replaces the FPT file."},
    {0x212, "Use the FPT file"},
    {0x213, "Open the table with its FPT memo file as it is."},
    {0x214, "The production index of this table is damaged."},
    {0x215, "The production index of this table was written by an incompatible version."},
    {0x216, "Rebuild index"},
    {0x217, "Rebuild the production index from the tag definitions it still holds."},
    // Progress of a pack: the number of records read follows.
    {2053, "Packing, records read"},
};

}  // namespace

// A text that does not fit is cut and answers ErrBufferTooSmall; an unknown number ErrNotFound.
Result EngineGetMessage(uint16_t number, char* buf, uint16_t size) {
  if (!buf || size == 0) return ErrInvalidParameter;
  for (const Message& m : kMessages) {
    if (m.number != number) continue;
    size_t n = std::strlen(m.text);
    Result r = 0;
    if (n >= size) {
      n = size - 1u;
      r = ErrBufferTooSmall;
    }
    std::memcpy(buf, m.text, n);
    buf[n] = 0;
    return r;
  }
  buf[0] = 0;
  return ErrNotFound;
}

}  // namespace host
