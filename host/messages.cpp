// The engine's message table: the prompts, choice keywords and help texts the driver shows
// through the application's input-request callback, and the texts of its progress reports.
// Keywords fit 32-character fields, the others 128-character fields.
#include "abi/messages.h"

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
    {kMsgIndexUnusable, "The production index of this table cannot be opened."},
    {kMsgReadOnlyKeyword, "Open read-only"},
    {kMsgReadOnlyHelp, "Open the table for reading only, without its index."},
    {kMsgNoIndexKeyword, "Open without index"},
    {kMsgNoIndexHelp, "Open the table without its index and clear the table's production-index mark."},
    {kMsgCancelKeyword, "Cancel"},
    {kMsgCancelHelp, "Do not open the table."},
    {kMsgRebuildFromCdxKeyword, "Rebuild from CDX"},
    {kMsgRebuildFromCdxHelp, "Rebuild the production index from the tag definitions of the CDX file beside the table."},
    // The memo file a table needs is missing or of another kind.
    {kMsgMemoUnusable, "The memo file of this table is missing or of a kind this driver does not write."},
    {kMsgNoMemoKeyword, "Open without memo"},
    {kMsgNoMemoHelp, "Open the table without memo values; memo fields read as empty."},
    {kMsgEmptyMemoKeyword, "Create empty memo"},
    {kMsgEmptyMemoHelp, "Create a new, empty memo file; the values of the old one are lost."},
    {kMsgMemoCancelKeyword, "Cancel"},
    {kMsgMemoCancelHelp, "Do not open the table."},
    {kMsgConvertMemoKeyword, "Convert to DBT"},
    {kMsgConvertMemoHelp, "Copy every memo value into a new DBT memo file that replaces the FPT file."},
    {kMsgUseFptKeyword, "Use the FPT file"},
    {kMsgUseFptHelp, "Open the table with its FPT memo file as it is."},
    {kMsgIndexDamaged, "The production index of this table is damaged."},
    {kMsgIndexVersion, "The production index of this table was written by an incompatible version."},
    {kMsgRebuildIndexKeyword, "Rebuild index"},
    {kMsgRebuildIndexHelp, "Rebuild the production index from the tag definitions it still holds."},
    // Progress of a pack: the number of records read follows.
    {kMsgPackProgress, "Packing, records read"},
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
