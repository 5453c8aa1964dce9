/*
 * Sorts a command's arguments into option values and positionals by a table of specs, and prints
 * help from the same kind of table. Values are kept as a list per option name, so a repeated
 * option loses none, and a flag is stored as an empty value so that one lookup serves both kinds.
 * Help goes through the table once per group and wraps the texts to a fixed line width.
 */
#include "options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cli {
namespace {

constexpr int kHelpColumn = 29;  // where an option's text starts
constexpr size_t kLineWidth = 100;

// The option and its text, the text wrapped at word breaks below the first line's.
void PrintOption(FILE* out, const std::string& left, const char* help) {
  // Two spaces, 26 for the option and the space printed before the text make 29 columns. A longer
  // option pushes its first line to the right.
  std::fprintf(out, "  %-26s", left.c_str());
  std::string_view text = help;
  const size_t width = kLineWidth - kHelpColumn;
  while (text.size() > width) {
    // Searches back from index 71 (100 - 29), so a space right there still allows a full line of
    // 71 characters.
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    // Indents the next line by 28; the space printed before its text is the 29th.
    std::fprintf(out, " %.*s\n%*s", static_cast<int>(cut), text.data(), kHelpColumn - 1, "");
    text.remove_prefix(std::min(text.size(), cut + 1));
  }
  std::fprintf(out, " %.*s\n", static_cast<int>(text.size()), text.data());
}

void PrintGroup(FILE* out, const std::vector<OptionSpec>& specs, OptionGroup group) {
  for (const OptionSpec& s : specs) {
    if (s.group != group) continue;
    std::string left = std::string("--") + s.name;
    if (s.valueName) left += std::string(" ") + s.valueName;
    PrintOption(out, left, s.help);
  }
}

bool HasGroup(const std::vector<OptionSpec>& specs, OptionGroup group) {
  for (const OptionSpec& s : specs)
    if (s.group == group) return true;
  return false;
}

}  // namespace

bool Options::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      positional_.insert(positional_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return true;
    }
    if (a == "-h" || a == "--help") {
      // Parsing goes on, so an unknown option after -h still fails the parse.
      help_ = true;
      continue;
    }
    // A lone "-" and single-dash words such as "-5" count as positional.
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      positional_.push_back(a);
      continue;
    }
    // The first "=" splits: "--index=a=b" has eq 7, the name "index" and the value "a=b".
    size_t eq = a.find('=');
    std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs)
      if (name == s.name) spec = &s;
    if (!spec) {
      *error = "unknown option '--" + name + "'";
      return false;
    }
    if (!spec->valueName) {
      if (eq != std::string::npos) {
        *error = "option '--" + name + "' takes no value";
        return false;
      }
      values_[name].push_back("");
    } else if (eq != std::string::npos) {
      values_[name].push_back(a.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, even "--" or another option's name.
      values_[name].push_back(args[++i]);
    } else {
      *error = "option '--" + name + "' needs a value";
      return false;
    }
  }
  return true;
}

std::optional<std::string> Options::Value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  // back() needs a list that is not empty; Parse creates an entry only together with its first
  // value.
  return it->second.back();
}

std::vector<std::string> Options::Values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void PrintHelp(FILE* out, const char* name, const char* usage, const char* description,
               const std::vector<OptionSpec>& specs) {
  std::fprintf(out, "usage: orval %s %s\n\n%s\n\noptions:\n", name, usage, description);
  PrintGroup(out, specs, OptionGroup::Command);
  PrintGroup(out, specs, OptionGroup::Table);
  PrintOption(out, "-h, --help", "describe the command");
  if (!HasGroup(specs, OptionGroup::Engine)) return;
  std::fputs("\nengine options:\n", out);
  PrintGroup(out, specs, OptionGroup::Engine);
}

}  // namespace cli
