/*
 * Checks what the read commands printed about a damaged table against the bytes of its files, read
 * here independently of the commands. The record counts come from the table's header and its file
 * size, and each command's output is held against them. The info output also gives the field
 * layout and the code page, from which the JSON listing is then checked value by value, memo
 * values included. Info therefore has to be checked before the listing. Findings are gathered as
 * text in one list, and an empty list means that nothing disagreed.
 */
#include "read_oracle.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "bytes_at.h"
#include "json_value.h"
#include "orval/text_decoder.h"

namespace mutation {
namespace {

constexpr uint32_t kDbt3BlockSize = 512;
constexpr uint32_t kValueHeaderSize = 8;  // before a level-4 DBT or an FPT value's data

// The records the table file holds wholly, beside the count its header gives.
struct Geometry {
  uint32_t counted = 0, headerLength = 0, recordLength = 0;
  uint64_t held = 0;  // whole records in the file, at most the header's count
};

// Works on a file cut anywhere, since the loads give 0 past the end. A file of 500 bytes with a
// header of 100 and records of 29 holds (500 - 100) / 29 = 13 whole records; if the header counts
// 20, held is 13, and if it counts 5, held is 5. A record length of 0, or a header reaching the
// file's end, gives 0 held and avoids a division by zero or a wrapped subtraction.
Geometry GeometryOf(const Bytes& dbf) {
  Geometry g;
  g.counted = LoadLe32(dbf, 4);
  g.headerLength = LoadLe16(dbf, 8);
  g.recordLength = LoadLe16(dbf, 10);
  const uint64_t whole =
      g.recordLength && dbf.size() > g.headerLength ? (dbf.size() - g.headerLength) / g.recordLength : 0;
  g.held = std::min<uint64_t>(g.counted, whole);
  return g;
}

// The memo file the version byte names, and its form: '3' and '4' the DBT forms, 'F' FPT.
struct Memo {
  char form = 0;
  const Bytes* bytes = nullptr;
};

Memo MemoOf(const Table& t) {
  const uint8_t version = t.files[0].bytes.empty() ? 0 : t.files[0].bytes[0];
  Memo m;
  const char* extension = version == 0xF5 ? "FPT" : "DBT";
  // 0xF5 must be tested first: masked with 0x88 it gives 0x80 and would pass for form '3'. Of the
  // others, 0x8B gives 0x88 and so '4', 0x83 gives 0x80 and so '3'.
  m.form = version == 0xF5 ? 'F' : (version & 0x88) == 0x88 ? '4' : (version & 0x88) == 0x80 ? '3' : 0;
  for (const TableFile& f : t.files)
    if (f.name.size() > 3 && f.name.compare(f.name.size() - 3, 3, extension) == 0) m.bytes = &f.bytes;
  // Without the memo file the form is 0 whatever the version byte says, so a form that is set
  // means bytes is not null.
  if (!m.bytes) m.form = 0;
  return m;
}

struct FieldInfo {
  char letter;
  uint32_t width, decimals, offset;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Drops blanks and NULs at the end only; leading blanks stay. The caller must make sure that the
// range lies within b.
std::string Trimmed(const Bytes& b, size_t at, size_t n) {
  std::string s(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string TrimmedBothEnds(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The number a numeric field's text starts with, as the engine's conversions read it: blanks
// and tabs skipped, then for the fields the engine reads as 16-bit integers a minus sign and
// digits, for the others a sign, digits with a point and an exponent; 0 when no digit comes.
double NumberOfText(const std::string& text, bool integer) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t end = i;
  if (end < text.size() && (text[end] == '-' || (!integer && text[end] == '+'))) ++end;
  auto digits = [&] {
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  };
  digits();
  // The integer form stops at the point, so "12.5" gives 12 there and 12.5 otherwise.
  if (!integer) {
    if (end < text.size() && text[end] == '.') ++end, digits();
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
      size_t e = end + 1;
      if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
      // An exponent counts only with a digit in it: "12e" and "12e+" both read as 12, while
      // "12e+1" reads as 120.
      if (e < text.size() && text[e] >= '0' && text[e] <= '9') end = e, digits();
    }
  }
  return std::strtod(text.substr(i, end - i).c_str(), nullptr);
}

bool SameNumber(double a, double b) {
  // The plain comparison comes first because equal infinities would give a NaN difference.
  // Otherwise the tolerance is relative to the larger value, to allow for digits lost in printing.
  return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

std::string Hex(const Bytes& b, size_t at, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = at; i < at + n; ++i) s += kDigits[b[i] >> 4], s += kDigits[b[i] & 15];
  return s;
}

size_t CodePoints(const std::string& utf8) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so each character counts
  // once, by its first byte.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Holds the table's own facts, worked out once in the constructor, and what Info learns from the
// program. The table needs at least one file, the first being the table file, and has to outlive
// the checker, which keeps references and pointers into it.
class Checker {
 public:
  Checker(const Table& t, std::vector<std::string>* problems)
      : t_(t), dbf_(t.files[0].bytes), g_(GeometryOf(dbf_)), memo_(MemoOf(t)), problems_(*problems) {}

  void Problem(const std::string& what) { problems_.push_back(what); }

  // A run that crashed, overran, failed without naming a result code or answered neither 0
  // nor 1; true when it ended well enough to look at its output.
  bool Ended(const char* name, const CommandRun& r) {
    // An overrun is also a death by signal, so it has to be tested first to be reported as what it
    // was.
    if (r.overran) return Problem(std::string(name) + ": ran past the watchdog's limit"), false;
    if (r.signal) return Problem(std::string(name) + ": ended by signal " + std::to_string(r.signal)), false;
    if (r.status != 0 && r.status != 1)
      return Problem(std::string(name) + ": exit status " + std::to_string(r.status) + ": " + r.err), false;
    if (r.status == 1 && r.err.find("(Err") == std::string::npos)
      Problem(std::string(name) + ": exit 1 names no result code: " + r.err);
    return true;
  }

  // So many records printed: never more than the file holds, all that the header counts with
  // exit 0.
  void Records(const char* name, const CommandRun& r, uint64_t printed) {
    if (printed > g_.held)
      Problem(std::string(name) + ": " + std::to_string(printed) + " records printed, the file holds " +
              std::to_string(g_.held));
    // With 20 records counted and 13 held, a command may print up to 13 and exit 1, but exit 0 is
    // a problem whatever it printed, because it claims a complete read.
    if (r.status == 0 && (printed != g_.counted || g_.held < g_.counted))
      Problem(std::string(name) + ": exit 0 with " + std::to_string(printed) + " records of " +
              std::to_string(g_.counted) + " counted and " + std::to_string(g_.held) + " held");
  }

  void Info(const CommandRun& r) {
    // A refused table, with exit 1, is a proper answer. It leaves known_ false, and the listing is
    // then checked by its record count only.
    if (!Ended("info", r) || r.status != 0) return;
    std::optional<JsonValue> v = ParseJson(r.out);
    if (!v) return Problem("info: no JSON: " + r.out);
    const JsonValue* counted = v->Find("recordCount");
    const JsonValue* held = v->Find("recordsInFile");
    if (!counted || counted->text != std::to_string(g_.counted))
      Problem("info: record count " + (counted ? counted->text : "none") + ", the header counts " +
              std::to_string(g_.counted));
    if (!held || held->text != std::to_string(g_.held))
      Problem("info: records in file " + (held ? held->text : "none") + ", the file holds " + std::to_string(g_.held));
    // Code page 0, or one that no decoder can be made for, leaves decoder_ empty, and the values
    // are then not compared.
    if (const JsonValue* page = v->Find("codePage"); page && page->text != "0")
      if (!orval::TextDecoder::ForCodePage(static_cast<uint16_t>(std::stoul(page->text)), &decoder_).ok())
        decoder_.reset();
    // Byte 0 of a record is its deleted flag, so fields start at 1. Widths of 10, 8 and 10 give
    // offsets 1, 11 and 19, and the sum ends at 29, the record length these fields need.
    uint32_t offset = 1;
    if (const JsonValue* fields = v->Find("fields")) {
      for (const JsonValue& f : fields->items) {
        const JsonValue* type = f.Find("type");
        const JsonValue* width = f.Find("width");
        const JsonValue* decimals = f.Find("decimals");
        if (!type || !width || !decimals || type->text.empty()) return Problem("info: a field without its type");
        fields_.push_back({type->text[0], static_cast<uint32_t>(std::stoul(width->text)),
                           static_cast<uint32_t>(std::stoul(decimals->text)), offset});
        offset += fields_.back().width;
      }
    }
    // Later reads of field bytes rely on this: a field that ends within the record length also
    // ends within the file, for any record that is held whole.
    known_ = offset <= g_.recordLength && decoder_;
  }

  void Count(const CommandRun& r) {
    if (!Ended("count", r) || r.out.empty()) return;
    Records("count", r, std::strtoull(r.out.c_str(), nullptr, 10));
  }

  void Eval(const CommandRun& r) {
    if (!Ended("eval", r)) return;
    const std::vector<std::string> lines = Lines(r.out);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      // Each line should be the record number, a tab and the value of RECNO(), which is that
      // number again. A record skipped or given twice shows at the first line out of step.
      if (lines[i] != n + "\t" + n) return Problem("eval: line " + n + " is " + lines[i]);
    }
    Records("eval", r, lines.size());
  }

  // The table form: two heading lines, then one line a record.
  void TableForm(const CommandRun& r) {
    if (!Ended("list", r)) return;
    const size_t lines = Lines(r.out).size();
    // Output too short to hold more than the headings counts as no records.
    Records("list", r, lines > 2 ? lines - 2 : 0);
  }

  void List(const CommandRun& r) {
    if (!Ended("list --json", r)) return;
    const std::vector<std::string> lines = Lines(r.out);
    Records("list --json", r, lines.size());
    if (!known_) return;
    // Lines beyond the held records were reported by Records already, and have no bytes in the
    // file to compare with.
    for (size_t i = 0; i < lines.size() && i < g_.held; ++i) {
      std::optional<JsonValue> v = ParseJson(lines[i]);
      // The deleted flag comes first in each line, ahead of the fields, hence one member more than
      // there are fields and the k + 1 below.
      if (!v || v->members.size() != fields_.size() + 1) return Problem("list --json: line " + lines[i]);
      const size_t record = g_.headerLength + i * g_.recordLength;
      const std::string at = "record " + std::to_string(i + 1);
      const bool deleted = v->members[0].second.boolean;
      if (deleted != (dbf_[record] == '*')) Problem("list --json: " + at + ": the deleted flag");
      for (size_t k = 0; k < fields_.size(); ++k)
        Value(at + ", field " + v->members[k + 1].first, fields_[k], record + fields_[k].offset,
              v->members[k + 1].second);
    }
  }

 private:
  // The field's bytes as a value that its type cannot read is written: blanks around them
  // dropped, in UTF-8.
  std::string RawText(size_t at, size_t n) {
    // Needs decoder_, so it may be called only once known_ is true.
    return decoder_->ToUtf8(TrimmedBothEnds(std::string(dbf_.begin() + static_cast<std::ptrdiff_t>(at),
                                                        dbf_.begin() + static_cast<std::ptrdiff_t>(at + n))));
  }

  void Value(const std::string& where, const FieldInfo& f, size_t at, const JsonValue& v) {
    const std::string text = Trimmed(dbf_, at, f.width);
    auto wrong = [&](const std::string& printed) {
      Problem("list --json: " + where + ": " + printed + " printed for the bytes '" + text + "'");
    };
    using K = JsonValue::Kind;
    // The field's letter decides which JSON kinds are acceptable and how the bytes are compared.
    // Types without a case here are not compared.
    switch (f.letter) {
      case 'C':
        if (v.kind != K::String || v.text != decoder_->ToUtf8(text)) wrong(v.text);
        return;
      case 'N':
      case 'F': {
        // A numeric field counts as blank when it has no width, ends in a blank or starts with
        // '*'. Only then may null be printed, and only otherwise a number: "  12" has to give 12,
        // while "12  " may not. Testing the width first keeps at + f.width - 1 inside the field.
        const bool blank = f.width == 0 || dbf_[at + f.width - 1] == ' ' || dbf_[at] == '*';
        if (v.kind == K::Null && !blank) wrong("null");
        if (v.kind == K::String && v.text != RawText(at, f.width)) wrong(v.text);
        // These are the whole-number fields of one to four characters, whose text is compared by
        // the integer rules of NumberOfText.
        const bool integer = f.letter == 'N' && f.decimals == 0 && f.width < 5;
        if (v.kind == K::Number &&
            (blank || !SameNumber(std::strtod(v.text.c_str(), nullptr), NumberOfText(text, integer))))
          wrong(v.text);
        return;
      }
      case 'D': Date(where, f, at, v); return;
      case 'L': {
        const uint8_t c = f.width ? dbf_[at] : ' ';
        const bool isTrue = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        // Null is right only for a blank or '?', and true or false only for other bytes. True
        // needs T, t, Y or y; any other byte, such as 'N' or a damaged 'X', has to be printed as
        // false.
        if (v.kind == K::Null ? c != ' ' && c != '?' : v.kind != K::Bool || v.boolean != isTrue || c == ' ' || c == '?')
          wrong(v.kind == K::Bool ? (v.boolean ? "true" : "false") : "null");
        return;
      }
      case 'M':
      case 'G':
      case 'B': MemoValue(where, f, at, v); return;
      default: return;
    }
  }

  void Date(const std::string& where, const FieldInfo& f, size_t at, const JsonValue& v) {
    if (v.kind == JsonValue::Kind::Null) return;
    if (v.kind != JsonValue::Kind::String) return Problem("list --json: " + where + ": a date that is no text");
    const std::string text = RawText(at, f.width);
    // A date printed as the field's own text is accepted; anything else has to have the form
    // YYYY-MM-DD and agree with the bytes part by part.
    if (v.text == text) return;
    if (v.text.size() != 10 || v.text[4] != '-') {
      Problem("list --json: " + where + ": " + v.text + " for '" + text + "'");
      return;
    }
    // The parts as the field converter reads them: blanks in a part count for nothing.
    auto part = [&](size_t from, size_t n) {
      unsigned value = 0;
      // A year of "2 24" gives 224, as the blank is passed over without moving the digits. A field
      // narrower than 8 bytes gives 0 for each part, so that no byte beyond it is read.
      for (size_t i = at + from; i < at + from + n && f.width >= 8; ++i)
        if (dbf_[i] != ' ') value = value * 10 + (dbf_[i] - '0');
      return value;
    };
    const unsigned year = part(0, 4), month = part(4, 2), day = part(6, 2);
    if (std::stoul(v.text.substr(0, 4)) != year || std::stoul(v.text.substr(5, 2)) != month ||
        std::stoul(v.text.substr(8, 2)) != day)
      Problem("list --json: " + where + ": " + v.text + " for '" + text + "'");
  }

  // A memo, OLE or binary value: the reference is a block number, and what is printed is what
  // the memo file holds from that block's data on.
  void MemoValue(const std::string& where, const FieldInfo& f, size_t at, const JsonValue& v) {
    if (v.kind == JsonValue::Kind::Null) return;
    const std::string ref(dbf_.begin() + static_cast<std::ptrdiff_t>(at),
                          dbf_.begin() + static_cast<std::ptrdiff_t>(at + std::min<uint32_t>(f.width, 10)));
    // The length 2 is needed for the set to include the NUL; from the bare literal the string
    // would end before it.
    const size_t digits = ref.find_first_not_of(std::string(" \0", 2));
    const size_t after = ref.find_first_not_of("0123456789", digits == std::string::npos ? ref.size() : digits);
    // A reference is blanks or NULs, one run of digits, then blanks or NULs again. "      12  " is
    // block 12, while "1 2" and "x12" are no reference. A field with nothing but blanks and NULs
    // passes here and becomes block 0 below.
    const bool number =
        digits == std::string::npos || ref.find_first_not_of(std::string(" \0", 2), after) == std::string::npos;
    if (!number) return Problem("list --json: " + where + ": '" + v.text + "' printed for the reference '" + ref + "'");
    const uint64_t block = digits == std::string::npos ? 0 : std::strtoull(ref.c_str() + digits, nullptr, 10);
    // Block 0 means that the record has no memo, so only an empty value fits. An empty value is
    // also accepted for any other block.
    if (block == 0 || v.text.empty()) {
      if (!v.text.empty()) Problem("list --json: " + where + ": a value printed for no reference");
      return;
    }
    if (!memo_.form) return Problem("list --json: " + where + ": a value printed without a memo file");
    const Bytes& m = *memo_.bytes;
    // Form '3' has a fixed block size; the others keep theirs in the memo file's header,
    // little-endian in form '4' and big-endian in FPT. It may be damaged too, and reads as 0 if
    // the file is cut before it.
    const uint64_t blockSize = memo_.form == '3'   ? kDbt3BlockSize
                               : memo_.form == '4' ? LoadLe16(m, 20)
                                                   : LoadBe16(m, 6);
    // With blocks of 512, block 3 starts at 1536. Form '3' has its data right there, the others
    // after the value's header, at 1544.
    const uint64_t start = block * blockSize + (memo_.form == '3' ? 0 : kValueHeaderSize);
    if (start >= m.size()) return Problem("list --json: " + where + ": a value printed from past the memo file's end");
    if (f.letter != 'M') {
      // Two hex digits stand for one byte. The end is checked before Hex runs, as Hex indexes the
      // bytes without checking.
      const uint64_t n = v.text.size() / 2;
      if (start + n > m.size() || Hex(m, start, n) != v.text)
        Problem("list --json: " + where + ": the bytes printed are not the memo file's");
      return;
    }
    // The text's bytes in the table's character set: a character takes one or more, and its
    // UTF-8 form at least as many.
    const std::string_view rest(reinterpret_cast<const char*>(m.data()) + start, m.size() - start);
    // How many bytes the printed text took is not known, so each possible length is decoded and
    // compared. A text of two characters and three UTF-8 bytes is tried with 2 and then 3 bytes,
    // or fewer if the file ends sooner.
    for (size_t n = CodePoints(v.text); n <= std::min(v.text.size(), rest.size()); ++n)
      if (decoder_->ToUtf8(rest.substr(0, n)) == v.text) return;
    Problem("list --json: " + where + ": the text printed is not the memo file's");
  }

  // The order of these members matters: they are initialized as declared, and g_ is computed from
  // dbf_.
  const Table& t_;
  const Bytes& dbf_;
  Geometry g_;
  Memo memo_;
  std::vector<std::string>& problems_;
  std::vector<FieldInfo> fields_;
  // Made by Info from the code page it reads; empty until then.
  std::unique_ptr<orval::TextDecoder> decoder_;
  bool known_ = false;  // info told the fields and a decoder of the text was made
};

}  // namespace

std::vector<std::string> CheckOutputs(const Table& table, const Outputs& outputs) {
  std::vector<std::string> problems;
  Checker c(table, &problems);
  c.Info(outputs.info);
  c.Count(outputs.count);
  c.List(outputs.list);
  c.Eval(outputs.eval);
  c.TableForm(outputs.table);
  return problems;
}

}  // namespace mutation
