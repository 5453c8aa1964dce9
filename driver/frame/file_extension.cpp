/*
 * Derives the extension of a table's index or memo file from that of its data file. GetExtension
 * looks the file kind up in a small table and lets CompanionExtension rewrite the caller's buffer
 * in place.
 */
#include "frame/file_extension.h"

#include <cstring>

#include "abi/capability_records.h"
#include "frame/ascii_text.h"

void CompanionExtension(const char* dataExt, char letter, char* out) {
  const size_t n = std::strlen(dataExt);
  if (SameAsciiText(dataExt, "DBF")) {
    std::strcpy(out, letter == 'T' ? "DBT" : "MDX");
    return;
  }
  // Built apart from out because out may be dataExt itself; the zero fill supplies the closing
  // NUL.
  char derived[kExtensionSize] = {};
  switch (n) {
    case 0:
      derived[0] = '_';
      derived[1] = '_';
      derived[2] = letter;
      break;
    case 1:
      derived[0] = dataExt[0];
      derived[1] = '_';
      derived[2] = letter;
      break;
    case 2:
    case 3:
      derived[0] = dataExt[0];
      derived[1] = dataExt[1];
      derived[2] = letter;
      break;
    default:
      if (out != dataExt) std::memcpy(out, dataExt, n + 1);
      return;
  }
  std::memcpy(out, derived, kExtensionSize);
}

Result GetExtension(DriverObject*, uint16_t fileKind, uint16_t* kindCode, char* ext) {
  struct Kind {
    uint16_t code;
    const char* defaultExt;
    char letter;
  };
  static constexpr Kind kKinds[] = {{1, "DBF", 0}, {2, "MDX", 'X'}, {8, "DBT", 'T'}};
  if (fileKind < FileKindData || fileKind > FileKindMemo) return ErrInvalidType;
  if (!kindCode || !ext) return ErrInvalidParameter;
  // File kinds count from 1, so kind 2 with "ABC" takes the second row and yields code 2 and
  // "ABX".
  const Kind& k = kKinds[fileKind - 1];
  *kindCode = k.code;
  // Kind 1 has no letter, so a data extension other than "DBF" stays as it came.
  if (!ext[0] || SameAsciiText(ext, "DBF"))
    std::strcpy(ext, k.defaultExt);
  else if (k.letter)
    CompanionExtension(ext, k.letter, ext);
  return 0;
}
