// Converters that move bytes without interpreting numbers or dates: text, logical, raw bytes
// and the BLOB references.
#include <cstring>

#include "fields/field_bytes.h"
#include "fields/field_convert.h"

// The value buffer needs width + 1 bytes, because a field without trailing blanks is followed by a
// terminator.
Result CharGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  const bool blank = AllBlank(field, width);
  if (value) {
    char* out = static_cast<char*>(value);
    CopyBytes(out, field, width);
    // Trailing blanks become zeros up to the end of the buffer: with width 5, "AB" and three
    // blanks stop at end = 2, and the four bytes 2 to 5 are cleared.
    size_t end = width;
    while (end > 0 && out[end - 1] == ' ') --end;
    std::memset(out + end, 0, width + 1u - end);
  }
  return blank ? ErrFieldBlank : ResultOk;
}

// Text longer than the field is cut at width without an error. A null value leaves n at 0, so the
// whole field is filled with blanks.
Result CharPut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  size_t n = 0;
  if (value) {
    const char* text = static_cast<const char*>(value);
    while (n < width && text[n] != '\0') ++n;
    CopyBytes(field, text, n);
  }
  FillBytes(field + n, ' ', width - n);
  return ResultOk;
}

Result BoolGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  // The width test comes first so that a zero-width field is never read; it gives 0 and counts as
  // blank.
  const int16_t truth = width > 0 && IsTrueLetter(field[0]) ? 1 : 0;
  if (value) std::memcpy(value, &truth, sizeof truth);
  return width == 0 || field[0] == ' ' ? ErrFieldBlank : ResultOk;
}

Result BoolPut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  if (width == 0) return ResultOk;
  if (!value) {
    field[0] = ' ';
  } else {
    int16_t truth;
    // Copying through a local puts no alignment demand on the caller's buffer.
    std::memcpy(&truth, value, sizeof truth);
    field[0] = truth != 0 ? 'T' : 'F';
  }
  return ResultOk;
}

Result BytesGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  if (value) CopyBytes(value, field, width);
  return AllBlank(field, width) ? ErrFieldBlank : ResultOk;
}

Result BytesPut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  if (value)
    CopyBytes(field, value, width);
  else
    FillBytes(field, ' ', width);
  return ResultOk;
}

// BLOB values travel through the cursor's BLOB handles, never as field values.
Result BlobGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  // A null value is still accepted, which lets a caller ask whether the reference is blank.
  if (value) return ErrInvalidState;
  return AllBlank(field, width) ? ErrFieldBlank : ResultOk;
}

Result BlobPut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  if (value) return ErrInvalidState;
  FillBytes(field, ' ', width);
  return ResultOk;
}
