/*
 * Turns the argument strings of a virtual table into a TableArgs record, or into a message for the
 * first argument it rejects. The path is unquoted and stored, then each later argument is split
 * into name and value and its value checked by the branch for that name. Names are lower-cased on
 * the way, so the comparisons in the parser need only lower-case literals. Nothing here touches
 * the file system.
 */
#include "table_args.h"

#include <cctype>

#include "orval/language_drivers.h"

namespace orvalsql {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// An option's name and value, split at the first '=' outside quotes; false when there is none.
bool SplitOption(std::string_view arg, std::string* name, std::string* value) {
  // Holds the character that closes the open quote, 0 outside quotes. A doubled quote closes and
  // at once reopens, so it needs no case of its own.
  char quote = 0;
  for (size_t i = 0; i < arg.size(); ++i) {
    const char c = arg[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    } else if (c == '=') {
      *name = Lower(Trim(arg.substr(0, i)));
      *value = Dequote(arg.substr(i + 1));
      return true;
    }
  }
  return false;
}

bool ParseFlag(const std::string& value, bool* flag) {
  const std::string v = Lower(value);
  if (v == "1" || v == "true" || v == "yes" || v == "on") {
    *flag = true;
    return true;
  }
  if (v == "0" || v == "false" || v == "no" || v == "off") {
    *flag = false;
    return true;
  }
  return false;
}

// The files of a comma-separated list, blanks around each name dropped.
bool AddFiles(const std::string& list, std::vector<std::string>* files) {
  size_t at = 0;
  while (true) {
    const size_t comma = list.find(',', at);
    const std::string_view name =
        Trim(std::string_view(list).substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // Rejects an empty list, a doubled comma and a trailing one: for "a.ndx," the second pass
    // starts at the list's end and finds an empty name. Names before the bad one have already been
    // added.
    if (name.empty()) return false;
    files->emplace_back(name);
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

}  // namespace

std::string Dequote(std::string_view token) {
  token = Trim(token);
  if (token.size() < 2) return std::string(token);
  const char open = token.front();
  const char close = open == '[' ? ']' : open;
  if ((open != '\'' && open != '"' && open != '`' && open != '[') || token.back() != close) return std::string(token);
  std::string out;
  // Runs between the outer quotes. For 'it''s' the first inner quote is copied and the second
  // skipped, giving it's; the i + 2 test keeps the closing quote from counting as the second of a
  // pair.
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    out += token[i];
    // A quote doubled inside stands for one; [names] have no escape.
    if (open != '[' && token[i] == close && i + 2 < token.size() && token[i + 1] == close) ++i;
  }
  return out;
}

bool ParseTableArgs(const std::vector<std::string_view>& args, TableArgs* out, std::string* error) {
  *out = TableArgs{};
  if (args.empty() || Dequote(args[0]).empty()) {
    *error = "give the table's path: USING orval('path/TABLE.DBF')";
    return false;
  }
  out->path = Dequote(args[0]);
  bool langDriver = false, encoding = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string name, value;
    if (!SplitOption(args[i], &name, &value)) {
      *error = "an option is name=value: '" + std::string(Trim(args[i])) + "'";
      return false;
    }
    if (name == "ndx") {
      if (!AddFiles(value, &out->ndxFiles)) {
        *error = "ndx wants index file names separated by commas";
        return false;
      }
    } else if (name == "langdriver") {
      bool known = false;
      for (const orval::LanguageDriverInfo& d : orval::LanguageDrivers()) {
        if (!SameName(d.name, value)) continue;
        // Stored as the code page's decimal number, in the same field the encoding option fills.
        out->encoding = std::to_string(d.codePage);
        known = true;
      }
      if (!known) {
        *error = "no language driver is named '" + value + "' (orval langdrivers lists them)";
        return false;
      }
      langDriver = true;
    } else if (name == "encoding") {
      if (value.empty()) {
        *error = "encoding wants a code page or a character set";
        return false;
      }
      out->encoding = value;
      encoding = true;
    } else if (name == "readonly") {
      if (!ParseFlag(value, &out->readOnly)) {
        *error = "readonly wants 1 or 0";
        return false;
      }
    } else {
      *error = "unknown option '" + name + "' (ndx, langdriver, encoding, readonly)";
      return false;
    }
  }
  // Checked after the loop so that the order of the two options does not matter; both write
  // out->encoding, and the later would silently win.
  if (langDriver && encoding) {
    *error = "give langdriver or encoding, not both";
    return false;
  }
  return true;
}

}  // namespace orvalsql
