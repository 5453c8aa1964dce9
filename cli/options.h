// Command-line options of the orval commands: "--name value", "--name=value" and flags; the
// other arguments are positional. Every command describes its options with a table of specs,
// from which its help is printed: the command's own options first, then the engine's under a
// heading of their own. "-h" and "--help" ask for the help of every command.
#pragma once
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class OptionGroup {
  Command,  // the command's own options
  Table,    // what the table commands share: how to answer the driver, the text's encoding
  Engine,   // how the engine and the driver are configured
};

struct OptionSpec {
  const char* name;       // without the leading "--"
  const char* valueName;  // null for a flag
  const char* help;
  OptionGroup group = OptionGroup::Command;
};

class Options {
 public:
  // False with *error set for an unknown option or a missing value. "--" ends the options.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string* error);
  bool Has(const std::string& name) const { return values_.count(name) > 0; }
  // -h or --help was given.
  bool help() const { return help_; }
  // The last value given for name.
  std::optional<std::string> Value(const std::string& name) const;
  // Every value given for name, in order.
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positional_;
  bool help_ = false;
};

// "usage: orval NAME USAGE", the description, the command's and the table options, then the
// engine options.
void PrintHelp(FILE* out, const char* name, const char* usage, const char* description,
               const std::vector<OptionSpec>& specs);

}  // namespace cli
