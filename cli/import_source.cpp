/*
 * Turns a whole input into rows of cells that are all as wide as the list of names. Both readers
 * load the full text first. The CSV path takes its names from the first record and refuses a
 * record of another width. The JSON path parses one object a line and gives each new name the next
 * column, so the width is known only after the last line; the rows are therefore built in a second
 * pass. Both clear the result at the start, and on failure may leave it partly filled, so it is
 * good only when they return true.
 */
#include "import_source.h"

#include <map>

#include "csv_reader.h"

namespace cli {
namespace {

// Reads in blocks until fread gives nothing, then drops a leading byte order mark, which would
// otherwise become part of the first CSV name or stand before the first JSON brace. The comparison
// also works on text shorter than three bytes.
std::string ReadAll(FILE* in) {
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

// Appends one code point as one to four bytes, the first carrying the high bits and each later one
// six more: U+20AC becomes E2 82 AC. Surrogates are not checked here; String pairs or refuses them
// before calling.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | cp >> 18);
    *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A flat JSON object: names with strings, numbers, booleans and null.
class JsonLine {
 public:
  // Keeps a reference, not a copy, so the string must outlive the parser. The position only moves
  // forward, so an object parses one line once.
  explicit JsonLine(const std::string& s) : s_(s) {}
  bool Parse(std::vector<std::pair<std::string, ImportCell>>* members) {
    Blanks();
    if (!Take('{')) return false;
    Blanks();
    // An empty object is accepted and leaves no members; its row ends up all Null.
    if (Take('}')) return End();
    for (;;) {
      std::string name;
      ImportCell cell;
      Blanks();
      if (!String(&name)) return false;
      Blanks();
      if (!Take(':')) return false;
      Blanks();
      if (!Value(&cell)) return false;
      members->emplace_back(std::move(name), std::move(cell));
      Blanks();
      if (Take('}')) return End();
      if (!Take(',')) return false;
    }
  }

 private:
  // Only blanks may follow the closing brace, so a second object on the same line makes the parse
  // fail.
  bool End() {
    Blanks();
    return at_ == s_.size();
  }
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Does not look at what follows the word: "truex" passes here, and Parse then fails because "x"
  // is neither a comma nor a closing brace.
  bool Word(const char* w) {
    const std::string word(w);
    if (s_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  bool Hex4(uint32_t* v) {
    if (at_ + 4 > s_.size()) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      *v = *v << 4 | static_cast<uint32_t>(d);
    }
    return true;
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      // A raw control character must be escaped in JSON. Without the cast, UTF-8 bytes from 0x80
      // up would be negative where char is signed, and would be refused too.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t cp = 0, low = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (!Take('\\') || !Take('u') || !Hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            // A high surrogate gives the upper ten bits and the low one the lower ten: D83D DE00
            // is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
          }
          AppendUtf8(cp, out);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(ImportCell* cell) {
    if (at_ < s_.size() && s_[at_] == '"') {
      cell->kind = ImportCell::Kind::Text;
      return String(&cell->text);
    }
    for (const char* word : {"true", "false"}) {
      if (Word(word)) {
        cell->kind = ImportCell::Kind::Boolean;
        cell->text = word[0] == 't' ? "T" : "F";
        return true;
      }
    }
    if (Word("null")) {
      cell->kind = ImportCell::Kind::Null;
      return true;
    }
    const size_t start = at_;
    while (at_ < s_.size() && std::string("+-0123456789.eE").find(s_[at_]) != std::string::npos) ++at_;
    // No number character was found, so this is something else, such as a nested object or array,
    // which a flat object may not hold.
    if (at_ == start) return false;
    cell->kind = ImportCell::Kind::Number;
    cell->text = s_.substr(start, at_ - start);
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

bool ReadCsv(FILE* in, ImportRows* rows, std::string* error) {
  *rows = ImportRows{};
  const std::string text = ReadAll(in);
  CsvReader reader(text);
  std::vector<std::string> fields;
  if (!reader.Next(&fields, error)) {
    // Next returns false both at the end of the input and on a failure; only the error text tells
    // them apart, here and after the loop below.
    if (error->empty()) *error = "the file has no header row";
    return false;
  }
  rows->names = fields;
  while (reader.Next(&fields, error)) {
    if (fields.size() != rows->names.size()) {
      *error = "line " + std::to_string(reader.line()) + ": " + std::to_string(fields.size()) +
               " fields, the header has " + std::to_string(rows->names.size());
      return false;
    }
    std::vector<ImportCell> row(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) row[i].text = std::move(fields[i]);
    rows->rows.push_back(std::move(row));
  }
  return error->empty();
}

bool ReadJsonLines(FILE* in, ImportRows* rows, std::string* error) {
  *rows = ImportRows{};
  rows->typed = true;
  const std::string text = ReadAll(in);
  std::map<std::string, size_t> columns;
  // Members by column number, held until every name is known.
  std::vector<std::vector<std::pair<size_t, ImportCell>>> parsed;
  size_t line = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string s = text.substr(at, end - at);
    at = end + 1;
    // Blank lines are counted before they are skipped, so the number in a message matches the line
    // in the input.
    ++line;
    if (s.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::vector<std::pair<std::string, ImportCell>> members;
    if (!JsonLine(s).Parse(&members)) {
      *error = "line " + std::to_string(line) + ": not a JSON object of names and plain values";
      return false;
    }
    std::vector<std::pair<size_t, ImportCell>> row;
    for (auto& [name, cell] : members) {
      // emplace leaves a known name as it is and returns its column; a new name gets the current
      // count of names, which is the index push_back then gives it.
      auto [it, added] = columns.emplace(name, rows->names.size());
      if (added) rows->names.push_back(name);
      row.emplace_back(it->second, std::move(cell));
    }
    parsed.push_back(std::move(row));
  }
  // Cells a line did not name stay Null: {"a":1} followed by {"b":2} gives the rows 1, Null and
  // Null, 2. When one object repeats a name, the later value overwrites the earlier.
  for (auto& members : parsed) {
    std::vector<ImportCell> row(rows->names.size(), ImportCell{ImportCell::Kind::Null, {}});
    for (auto& [column, cell] : members) row[column] = std::move(cell);
    rows->rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace cli
