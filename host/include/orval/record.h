// A record being written: a new one (Cursor::NewRecord, every field blank) or a change of one
// record (Cursor::EditRecord). Values are set by field name or number in the types they are
// held in; each setter checks that the value fits its field and leaves the record as it was
// when it does not, with a Status that names the field (Status::field()); a field the user of a
// protected table may not change answers Code::NoFieldRight. Memo, OLE and binary
// values wait in the record until Cursor::Append or Cursor::Update writes it.
//
// REQUIRES: the Cursor that made a Record outlives it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "orval/cursor.h"
#include "orval/export.h"
#include "orval/status.h"

namespace orval {

class ORVAL_PUBLIC Record {
 public:
  // A record of no cursor, to be given one by Cursor::EditRecord; its setters answer
  // Code::InvalidState until then.
  Record();

  // A text field's value from UTF-8, stored in the table's code page (Cursor::GetDecoder).
  // Code::ValueDoesNotFit when it is longer than the field or a character has no place in the
  // code page; Code::InvalidType for a field that holds no text.
  Status SetText(std::string_view field, std::string_view utf8);
  Status SetText(uint16_t fieldNumber, std::string_view utf8);
  // A number for a numeric or float field, rounded to the field's decimals.
  // Code::ValueDoesNotFit when its digits need more room than the field's width.
  Status SetNumber(std::string_view field, double value);
  Status SetNumber(uint16_t fieldNumber, double value);
  // A date for a date field; Code::ValueDoesNotFit for a day that is no date or a year
  // outside 1 to 9999.
  Status SetDate(std::string_view field, const Date& date);
  Status SetDate(uint16_t fieldNumber, const Date& date);
  Status SetLogical(std::string_view field, bool value);
  Status SetLogical(uint16_t fieldNumber, bool value);
  // No value: a blank field, an empty memo.
  Status SetBlank(std::string_view field);
  Status SetBlank(uint16_t fieldNumber);
  // The value of a memo, OLE or binary field, as bytes (Code::NotBlobField for another field);
  // an empty value leaves the field blank.
  Status SetMemo(std::string_view field, std::string_view bytes);
  Status SetMemo(uint16_t fieldNumber, std::string_view bytes);
  // A memo field's text from UTF-8, in the table's code page (Code::InvalidType for an OLE,
  // binary or other field).
  Status SetMemoText(std::string_view field, std::string_view utf8);
  Status SetMemoText(uint16_t fieldNumber, std::string_view utf8);

  // The record it changes; 0 for a new record.
  uint32_t recordNumber() const { return recordNumber_; }
  // The record's image in the table's layout: the delete flag, then the fields.
  const std::vector<uint8_t>& image() const { return image_; }

 private:
  friend class Cursor;
  Record(Cursor* cursor, std::vector<uint8_t> image, uint32_t recordNumber);
  // The field of that name or number, or a Status naming what is wrong (by number, also a
  // field the user may not change).
  Status Find(std::string_view name, const Field** field) const;
  Status Find(uint16_t number, const Field** field) const;
  Status Refused(const Field& field, Code code, const std::string& why) const;
  // The driver's conversion of value (in the engine's type of the field; null for blank) into
  // the field's bytes; the record is unchanged when it fails.
  Status Put(const Field& field, const void* value);

  Cursor* cursor_;
  std::vector<uint8_t> image_;
  std::vector<bool> set_;                 // by field number - 1: the value was set
  std::map<uint16_t, std::string> memo_;  // memo, OLE and binary values by field number, in the table's bytes
  uint32_t recordNumber_;
};

}  // namespace orval
