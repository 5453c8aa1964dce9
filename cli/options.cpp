#include "options.h"

#include <cstring>

namespace cli {

bool Options::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      positional_.insert(positional_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return true;
    }
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      positional_.push_back(a);
      continue;
    }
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
      values_[name] = "";
    } else if (eq != std::string::npos) {
      values_[name] = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      values_[name] = args[++i];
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
  return it->second;
}

void PrintHelp(FILE* out, const char* name, const char* usage, const char* description,
               const std::vector<OptionSpec>& specs) {
  std::fprintf(out, "usage: orval %s %s\n\n%s\n\noptions:\n", name, usage, description);
  for (const OptionSpec& s : specs) {
    std::string left = std::string("--") + s.name;
    if (s.valueName) left += std::string(" ") + s.valueName;
    std::fprintf(out, "  %-26s %s\n", left.c_str(), s.help);
  }
}

}  // namespace cli
