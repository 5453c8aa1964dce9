#include "record_output.h"

#include <algorithm>

#include "text_cells.h"
#include "value_text.h"

namespace cli {
namespace {

constexpr size_t kRecNoWidth = 7;
constexpr size_t kBlobWidth = 24;
constexpr size_t kFlushSize = 1 << 16;

size_t FieldColumns(const orval::Field& f) {
  switch (f.letter) {
    case 'D': return 10;
    case 'M':
    case 'G':
    case 'B': return kBlobWidth;
    default: return std::max<size_t>(f.width, 1);
  }
}

bool IsNumber(const orval::Field& f) { return f.letter == 'N' || f.letter == 'F'; }

}  // namespace

RecordOutput::RecordOutput(FILE* out, OutputForm form, const RecordWalk& walk, const orval::TextDecoder& decoder)
    : out_(out), form_(form), walk_(walk), decoder_(decoder) {}

void RecordOutput::Put(const std::string& line) {
  buffer_ += line;
  if (buffer_.size() >= kFlushSize) {
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
  }
}

void RecordOutput::Begin() {
  if (form_ == OutputForm::Json) return;
  std::vector<std::string> names;
  for (const orval::Field* f : walk_.fields) names.push_back(decoder_.ToUtf8(f->name));
  if (form_ == OutputForm::Csv) {
    std::string line = walk_.deleted ? "_deleted" : "";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i || walk_.deleted) line += ',';
      line += CsvQuote(names[i]);
    }
    Put(line + "\r\n");
    return;
  }
  std::string head, rule(kRecNoWidth, '-');
  AppendPadded(&head, "#", kRecNoWidth, true);
  if (walk_.deleted) {
    head += "  *";
    rule += "  -";
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const orval::Field& f = *walk_.fields[i];
    widths_.push_back(std::max(FieldColumns(f), Columns(names[i])));
    rightAligned_.push_back(IsNumber(f));
    head += "  ";
    AppendPadded(&head, Fit(names[i], widths_[i]), widths_[i], rightAligned_[i]);
    rule += "  ";
    rule.append(widths_[i], '-');
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  head += '\n';
  head += rule;
  head += '\n';
  Put(head);
}

// A value the field's bytes cannot be read as (a date of 13 months, a number of letters) shows
// as the bytes themselves.
std::string RecordOutput::Cell(orval::Cursor& cursor, const orval::Field& field, orval::Status* status) {
  orval::Value v;
  orval::Status s = cursor.GetValue(field.number, &v);
  if (s.Is(orval::Code::ValueDoesNotFit)) {
    std::string raw(cursor.FieldBytes(field.number));
    // Some programs write a date they do not have as zeros.
    if (field.letter == 'D' && raw.find_first_not_of("0 ") == std::string::npos)
      return form_ == OutputForm::Json ? "null" : "";
    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
    std::string text = decoder_.ToUtf8(raw);
    return form_ == OutputForm::Json ? JsonQuote(text) : text;
  }
  if (!s.ok()) {
    *status = s;
    return {};
  }
  // A logical field that was never given a value holds '?', which the engine reads as false.
  if (field.letter == 'L' && cursor.FieldBytes(field.number) == "?") v.blank = true;
  return form_ == OutputForm::Json ? ValueJson(field, v, decoder_) : ValueText(field, v, decoder_);
}

orval::Status RecordOutput::Write(orval::Cursor& cursor) {
  orval::Status status;
  std::string line;
  switch (form_) {
    case OutputForm::Csv:
      if (walk_.deleted) line.push_back(cursor.deleted() ? 'T' : 'F');
      for (size_t i = 0; i < walk_.fields.size(); ++i) {
        if (i || walk_.deleted) line += ',';
        line += CsvQuote(Cell(cursor, *walk_.fields[i], &status));
      }
      line += "\r\n";
      break;
    case OutputForm::Json:
      line.push_back('{');
      if (walk_.deleted) {
        line += "\"_deleted\":";
        line += cursor.deleted() ? "true" : "false";
      }
      for (size_t i = 0; i < walk_.fields.size(); ++i) {
        if (i || walk_.deleted) line += ',';
        line += JsonQuote(decoder_.ToUtf8(walk_.fields[i]->name));
        line += ':';
        line += Cell(cursor, *walk_.fields[i], &status);
      }
      line += "}\n";
      break;
    case OutputForm::Table:
      AppendPadded(&line, std::to_string(cursor.recordNumber()), kRecNoWidth, true);
      if (walk_.deleted) line += cursor.deleted() ? "  *" : "   ";
      for (size_t i = 0; i < walk_.fields.size(); ++i) {
        line += "  ";
        AppendPadded(&line, Fit(Cell(cursor, *walk_.fields[i], &status), widths_[i]), widths_[i], rightAligned_[i]);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      line += "\n";
      break;
  }
  if (!status.ok()) return status;
  Put(line);
  return status;
}

bool RecordOutput::Finish() {
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  buffer_.clear();
  return std::fflush(out_) == 0 && !std::ferror(out_);
}

}  // namespace cli
