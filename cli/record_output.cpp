#include "record_output.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "report.h"
#include "text_cells.h"
#include "value_text.h"

namespace cli {
namespace {

constexpr size_t kRecNoWidth = 7;
constexpr size_t kBlobWidth = 24;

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
bool IsBlob(const orval::Field& f) { return f.letter == 'M' || f.letter == 'G' || f.letter == 'B'; }

// The table shows this many columns of a memo, OLE or binary value: its bytes read are enough
// for them in any character set (4 bytes a character at most, 2 hex digits a byte).
constexpr uint32_t kBlobHeadBytes = 4 * (kBlobWidth + 1);

}  // namespace

std::vector<std::string> ColumnNames(const std::vector<const orval::Field*>& fields,
                                     const orval::TextDecoder& decoder) {
  std::vector<std::string> names;
  std::set<std::string> used;
  for (const orval::Field* f : fields) {
    std::string name = decoder.ToUtf8(f->name);
    if (name.empty()) name = "FIELD_" + std::to_string(f->number);
    std::string key = name;
    for (int k = 2; used.count(key); ++k) key = name + "_" + std::to_string(k);
    used.insert(key);
    names.push_back(std::move(key));
  }
  return names;
}

RecordOutput::RecordOutput(Output& out, OutputForm form, const RecordWalk& walk, const orval::TextDecoder& decoder,
                           const char* command)
    : out_(out), form_(form), walk_(walk), decoder_(decoder), command_(command) {
  names_ = ColumnNames(walk_.fields, decoder_);
}

void RecordOutput::Begin() {
  if (form_ == OutputForm::Json) return;
  if (form_ == OutputForm::Csv) {
    std::string line = walk_.deleted ? "_deleted" : "";
    for (size_t i = 0; i < names_.size(); ++i) {
      if (i || walk_.deleted) line += ',';
      line += CsvQuote(names_[i]);
    }
    out_.Put(line + "\r\n");
    return;
  }
  std::string head, rule(kRecNoWidth, '-');
  AppendPadded(&head, "#", kRecNoWidth, true);
  if (walk_.deleted) {
    head += "  *";
    rule += "  -";
  }
  for (size_t i = 0; i < names_.size(); ++i) {
    const orval::Field& f = *walk_.fields[i];
    widths_.push_back(std::max(FieldColumns(f), Columns(names_[i])));
    rightAligned_.push_back(IsNumber(f));
    head += "  ";
    AppendPadded(&head, Fit(names_[i], widths_[i]), widths_[i], rightAligned_[i]);
    rule += "  ";
    rule.append(widths_[i], '-');
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  head += '\n';
  head += rule;
  head += '\n';
  out_.Put(head);
}

// The field's bytes as text: what a value its type cannot read (a date of 13 months, a number
// of letters, one past any double) shows as.
std::string RecordOutput::RawCell(orval::Cursor& cursor, const orval::Field& field) const {
  std::string raw(cursor.FieldBytes(field.number));
  // Some programs write a date they do not have as zeros.
  if (field.letter == 'D' && raw.find_first_not_of("0 ") == std::string::npos)
    return form_ == OutputForm::Json ? "null" : "";
  const size_t first = raw.find_first_not_of(' ');
  raw = first == std::string::npos ? std::string() : raw.substr(first, raw.find_last_not_of(' ') - first + 1);
  std::string text = decoder_.ToUtf8(raw);
  return form_ == OutputForm::Json ? JsonQuote(text) : text;
}

// A value the memo file cannot give: reported, and written as no value.
std::string RecordOutput::Damaged(orval::Cursor& cursor, const orval::Field& field, const orval::Status& failure) {
  ++damaged_;
  // What was written before the report comes before it.
  out_.Flush();
  ReportValueFailure(command_, cursor.recordNumber(), decoder_.ToUtf8(field.name), failure);
  return form_ == OutputForm::Json ? "null" : "";
}

std::string RecordOutput::Cell(orval::Cursor& cursor, const orval::Field& field, orval::Status* status) {
  orval::Value v;
  const bool head = form_ == OutputForm::Table && IsBlob(field);
  orval::Status s = head ? cursor.GetValueHead(field.number, kBlobHeadBytes, &v) : cursor.GetValue(field.number, &v);
  if (s.Is(orval::Code::ValueDoesNotFit)) return RawCell(cursor, field);
  if (!s.ok() && IsBlob(field)) return Damaged(cursor, field, s);
  if (!s.ok()) {
    *status = s;
    return {};
  }
  if (v.type == orval::Value::Type::Float && !std::isfinite(v.number)) return RawCell(cursor, field);
  // A logical field that was never given a value holds '?', which the engine reads as false.
  if (field.letter == 'L' && cursor.FieldBytes(field.number) == "?") v.blank = true;
  if (form_ == OutputForm::Json) return ValueJson(field, v, decoder_);
  // A value cut after kBlobHeadBytes is wider than its column, which Fit cuts with an ellipsis.
  return ValueText(field, v, decoder_);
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
        line += JsonQuote(names_[i]);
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
  out_.Put(line);
  return status;
}

std::vector<OptionSpec> OutputFormSpecs() {
  return {
      {"csv", nullptr, "write CSV (RFC 4180) with a header row"},
      {"json", nullptr, "write one JSON object a line"},
  };
}

bool ParseOutputForm(const Options& o, OutputForm* form, std::string* error) {
  if (o.Has("csv") && o.Has("json")) {
    *error = "give --csv or --json, not both";
    return false;
  }
  *form = o.Has("csv") ? OutputForm::Csv : o.Has("json") ? OutputForm::Json : OutputForm::Table;
  return true;
}

int FinishRecords(const char* command, Output& out, const RecordOutput& records, const orval::Status& s) {
  if (!s.ok()) {
    out.Flush();
    ReportFailure(command, s);
    return kExitFailed;
  }
  if (int e = FinishOutput(command, out)) return e;
  return records.damagedValues() ? kExitFailed : kExitOk;
}

}  // namespace cli
