// Command-line options of the orval commands: "--name value", "--name=value" and flags; the
// other arguments are positional. Every command describes its options with a table of specs,
// from which --help is printed.
#pragma once
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct OptionSpec {
  const char* name;       // without the leading "--"
  const char* valueName;  // null for a flag
  const char* help;
};

class Options {
 public:
  // False with *error set for an unknown option or a missing value. "--" ends the options.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string* error);
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  // The last value given for name.
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// "usage: orval NAME USAGE", the description, then one line per option.
void PrintHelp(FILE* out, const char* name, const char* usage, const char* description,
               const std::vector<OptionSpec>& specs);

}  // namespace cli
