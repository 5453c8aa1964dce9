// The command-line forms of a new table's structure: a field "NAME:TYPE[:WIDTH[:DECIMALS]]", a
// production-index tag "NAME=EXPR[:for=COND][:unique][:descending]" and an NDX index
// "FILE=EXPR[:unique]", and the creation options every command that creates tables takes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orval/database.h"
#include "orval/table_spec.h"

namespace cli {

// False with *error set when the text is not a field of that form.
bool ParseFieldArg(const std::string& text, orval::FieldSpec* field, std::string* error);
// Each argument from the first'th on as a field.
bool ParseFieldArgs(const std::vector<std::string>& args, size_t first, std::vector<orval::FieldSpec>* fields,
                    std::string* error);
bool ParseTagArg(const std::string& text, orval::TagSpec* tag, std::string* error);
bool ParseNdxArg(const std::string& text, orval::TagSpec* tag, std::string* error);

// --level, --langdriver, --memo-block-size, --mdx-block-size, --tag, --ndx, --replace.
std::vector<OptionSpec> CreateOptionSpecs();
// The options above applied to *spec (over what it holds); false with *error set for a bad value.
bool ApplyCreateOptions(const Options& options, orval::TableSpec* spec, std::string* error);

// Opens the database of the directory of table (a TABLE argument) and creates the table there;
// on failure prints the command's one-line message and returns false. *path gets its full path.
bool CreateTableArgument(const char* command, orval::Engine* engine, const std::string& table,
                         const orval::TableSpec& spec, std::unique_ptr<orval::Database>* db, std::string* path);

// --config and --local-share: the engine options that do not name a creation option.
std::vector<OptionSpec> CreateEngineOptionSpecs();

}  // namespace cli
