/*
 * Turns command-line texts into the field, tag and table specifications that CreateTable takes,
 * and creates the table from them. The parsers check form only: the number of parts, the type
 * letter, and numbers that fit 16 bits; whether a width or level suits the table is not judged
 * here. They return false with *error quoting the text at fault. Tags and NDX indexes share one
 * parser and one list, where a tag has its name filled in and an NDX index its indexFile.
 */
#include "table_spec_args.h"

#include <cctype>

#include "engine_start.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

// Empty parts are kept and there is at least one part: "A::10" gives "A", "" and "10".
// ParseIndexArg relies on this to put an expression's colons back unchanged.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// A whole number from 0 to most.
bool ParseNumber(const std::string& text, unsigned long most, unsigned long* value) {
  // Nine digits at most keep std::stoul from overflowing even where unsigned long has 32 bits, and
  // the empty text is refused because stoul would throw on it. Signs and spaces fail the digit
  // test below.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *value = std::stoul(text);
  return *value <= most;
}

bool ParseWord(const std::string& text, const char* what, uint16_t* value, std::string* error) {
  unsigned long n = 0;
  // 70000 is all digits but above 65535, so it is refused here and the cast below loses nothing.
  if (!ParseNumber(text, 0xFFFF, &n)) {
    *error = std::string("the ") + what + " is not a number: '" + text + "'";
    return false;
  }
  *value = static_cast<uint16_t>(n);
  return true;
}

// "NAME=EXPR" followed by ":"-separated words; a part that is no known word belongs to the
// text before it, so that expressions may hold ":".
bool ParseIndexArg(const std::string& text, bool mdx, orval::TagSpec* tag, std::string* error) {
  // The first "=" ends the name, so the expression may hold more of them: "T=A=B" is the name "T"
  // with the expression "A=B".
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
    *error = "an index is " + std::string(mdx ? "NAME" : "FILE") + "=EXPR: '" + text + "'";
    return false;
  }
  *tag = orval::TagSpec{};
  (mdx ? tag->name : tag->indexFile) = text.substr(0, eq);
  // The text that a part which is no word is added to: the expression at first, the condition once
  // "for=" was seen. "T=A:B:for=X>1:Y:unique" gives the expression "A:B", the condition "X>1:Y"
  // and unique.
  std::string* into = &tag->expression;
  // The first part belongs to the expression whatever it says: "T=unique" indexes on the
  // expression "unique".
  bool first = true;
  for (const std::string& part : Split(text.substr(eq + 1), ':')) {
    if (!first && part == "unique") {
      tag->unique = true;
    } else if (!first && mdx && part == "descending") {
      // This word and "for=" count only for a tag; in an NDX argument they stay part of the
      // expression's text.
      tag->descending = true;
    } else if (!first && mdx && part.compare(0, 4, "for=") == 0) {
      tag->forCondition = part.substr(4);
      into = &tag->forCondition;
    } else {
      if (!first) *into += ':';
      *into += part;
    }
    first = false;
  }
  return true;
}

}  // namespace

// "price:n:8:2" gives the name "price", type N, width 8 and 2 decimals; the type letter may be in
// either case, and the name is kept as typed.
bool ParseFieldArg(const std::string& text, orval::FieldSpec* field, std::string* error) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1) {
    *error = "a field is NAME:TYPE[:WIDTH[:DECIMALS]]: '" + text + "'";
    return false;
  }
  *field = orval::FieldSpec{};
  field->name = parts[0];
  field->type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  if (std::string("CNFDLMGB_").find(field->type) == std::string::npos) {
    *error = "the field type is one of C N F D L M G B: '" + text + "'";
    return false;
  }
  // A part that is present must be a number, so "A:D:" with its empty width is refused.
  if (parts.size() > 2 && !ParseWord(parts[2], "width", &field->width, error)) return false;
  if (parts.size() > 3 && !ParseWord(parts[3], "number of decimals", &field->decimals, error)) return false;
  // Two parts mean that no width was given. These types need one; for the others the width stays
  // at the FieldSpec's default.
  if (parts.size() == 2 && std::string("CNF_").find(field->type) != std::string::npos) {
    *error = "give the width of the field: '" + text + "'";
    return false;
  }
  return true;
}

// Fields are added after those already in *fields, and the ones read before a bad argument stay
// there.
bool ParseFieldArgs(const std::vector<std::string>& args, size_t first, std::vector<orval::FieldSpec>* fields,
                    std::string* error) {
  for (size_t i = first; i < args.size(); ++i) {
    orval::FieldSpec field;
    if (!ParseFieldArg(args[i], &field, error)) return false;
    fields->push_back(field);
  }
  return true;
}

bool ParseTagArg(const std::string& text, orval::TagSpec* tag, std::string* error) {
  return ParseIndexArg(text, true, tag, error);
}

bool ParseNdxArg(const std::string& text, orval::TagSpec* tag, std::string* error) {
  return ParseIndexArg(text, false, tag, error);
}

std::vector<OptionSpec> CreateOptionSpecs() {
  return {
      {"level", "N", "the table level: 3, 4 or 5 (default: LEVEL of [DRIVERS/VELLO/TABLE CREATE], else 5)"},
      {"langdriver", "NAME", "the table's language driver (default: the driver's)"},
      {"memo-block-size", "BYTES", "block size of the memo file, a multiple of 64 (default 1024)"},
      {"mdx-block-size", "BYTES", "block size of the production index, a multiple of 512 (default 4096)"},
      {"tag", "NAME=EXPR[:for=COND][:unique][:descending]", "a tag of the production index (repeat for more)"},
      {"ndx", "FILE=EXPR[:unique]", "an NDX index file (repeat for more)"},
      {"replace", nullptr, "replace an existing table of the name with its memo file and production index"},
  };
}

// Options that were not given leave the values in *spec alone. After a failure *spec may be partly
// changed, since each option is applied as soon as it is read.
bool ApplyCreateOptions(const Options& o, orval::TableSpec* spec, std::string* error) {
  orval::CreateOptions& c = spec->options;
  if (auto v = o.Value("level"); v && !ParseWord(*v, "level", &c.level, error)) return false;
  if (auto v = o.Value("memo-block-size"); v && !ParseWord(*v, "memo block size", &c.memoBlockSize, error))
    return false;
  if (auto v = o.Value("mdx-block-size"); v && !ParseWord(*v, "MDX block size", &c.mdxBlockSize, error)) return false;
  if (auto v = o.Value("langdriver")) c.langDriver = *v;
  // Unlike the values above, this one is overwritten even when the option is absent.
  c.replace = o.Has("replace");
  for (const std::string& t : o.Values("tag")) {
    orval::TagSpec tag;
    if (!ParseTagArg(t, &tag, error)) return false;
    spec->tags.push_back(tag);
  }
  // NDX indexes go into the list after all the tags, whatever their order on the command line.
  for (const std::string& t : o.Values("ndx")) {
    orval::TagSpec tag;
    if (!ParseNdxArg(t, &tag, error)) return false;
    spec->tags.push_back(tag);
  }
  return true;
}

// *db stays open for the caller, also when only the creation failed, and must be released before
// the engine it was opened on.
bool CreateTableArgument(const char* command, orval::Engine* engine, const std::string& table,
                         const orval::TableSpec& spec, std::unique_ptr<orval::Database>* db, std::string* path) {
  std::string dir, name;
  SplitTablePath(table, &dir, &name);
  orval::Status s = orval::Database::Open(engine, dir, db);
  if (s.ok()) s = (*db)->CreateTable(name, spec, path);
  if (s.ok()) return true;
  ReportFailure(command, s);
  return false;
}

// Leaves out the two engine options whose names CreateOptionSpecs also uses, so that a command
// offering both lists has each name once.
std::vector<OptionSpec> CreateEngineOptionSpecs() {
  std::vector<OptionSpec> specs;
  for (const OptionSpec& s : EngineOptionSpecs())
    if (std::string(s.name) != "langdriver" && std::string(s.name) != "mdx-block-size") specs.push_back(s);
  return specs;
}

}  // namespace cli
