// The program's command line: help on standard output (for the program, with -h or --help on
// every command, and through 'orval help COMMAND'), the version, usage errors with exit status
// 2, and the nearest command for a mistyped one.
#include <gtest/gtest.h>

#include "orval/version.h"
#include "run_orval.h"

namespace {

const char* const kCommands[] = {"driver", "types", "info",  "list",    "count",
                                 "export", "eval",  "users", "protect", "unprotect"};

class Usage : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(Usage, HelpListsTheCommands) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"}, {"help"}}) {
    OrvalRun r = RunOrval(args, home_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* command : kCommands)
      EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("orval help COMMAND"), std::string::npos) << r.out;
  }
  OrvalRun r = RunOrval({}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("usage: orval COMMAND"), std::string::npos);
}

TEST_F(Usage, Version) {
  OrvalRun r = RunOrval({"--version"}, home_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("orval ") + ORVAL_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// -h, --help and 'orval help COMMAND' give the same text: the command's own options, then the
// table options, then the engine options under their own heading.
TEST_F(Usage, EveryCommandHasHelp) {
  for (const char* command : kCommands) {
    OrvalRun help = RunOrval({command, "--help"}, home_);
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(std::string("usage: orval ") + command, 0), 0u) << help.out;
    const size_t own = help.out.find("\noptions:\n"), helpLine = help.out.find("  -h, --help "),
                 engine = help.out.find("\nengine options:\n"), config = help.out.find("  --config FILE");
    EXPECT_NE(own, std::string::npos) << help.out;
    EXPECT_LT(own, helpLine) << help.out;
    EXPECT_LT(helpLine, engine) << help.out;
    EXPECT_LT(engine, config) << help.out;
    EXPECT_GT(help.out.find("  --langdriver NAME"), engine) << help.out;
    for (std::vector<std::string> args : {std::vector<std::string>{command, "-h"}, {"help", command}}) {
      OrvalRun r = RunOrval(args, home_);
      EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
      EXPECT_EQ(r.out, help.out) << ::testing::PrintToString(args);
    }
  }
  OrvalRun list = RunOrval({"help", "list"}, home_);
  EXPECT_LT(list.out.find("  --fields NAME,..."), list.out.find("  --encoding NAME")) << "own options first";
  EXPECT_LT(list.out.find("  --encoding NAME"), list.out.find("  -h, --help")) << list.out;
}

TEST_F(Usage, UnknownCommandsSuggestTheNearest) {
  struct Case {
    const char* typed;
    const char* says;
  } cases[] = {
      {"lsit", "unknown command 'lsit'; did you mean 'list'?\n"},  // two letters swapped
      {"cuont", "unknown command 'cuont'; did you mean 'count'?\n"},
      {"exprt", "unknown command 'exprt'; did you mean 'export'?\n"},  // a letter left out
      {"drivers", "unknown command 'drivers'; did you mean 'driver'?\n"},
      {"ty", "unknown command 'ty'; did you mean 'types'?\n"},  // the only one it starts
      {"e", "unknown command 'e'\n"},                           // eval or export
      {"nosuch", "unknown command 'nosuch'\n"},
  };
  for (const Case& c : cases) {
    OrvalRun r = RunOrval({c.typed}, home_);
    EXPECT_EQ(r.status, 2) << c.typed;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("orval: ") + c.says, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: orval COMMAND"), std::string::npos) << r.err;
  }
  OrvalRun r = RunOrval({"help", "lsit"}, home_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("orval: unknown command 'lsit'; did you mean 'list'?\n", 0), 0u) << r.err;
}

TEST_F(Usage, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"driver", "--bogus"}, "orval driver: unknown option '--bogus' (see 'orval help driver')"},
      {{"driver", "--langdriver"}, "option '--langdriver' needs a value"},
      {{"types", "--json=yes"}, "option '--json' takes no value"},
      {{"types", "extra"}, "unexpected argument 'extra'"},
      {{"info"}, "give one TABLE"},
      {{"list", "a.dbf", "b.dbf"}, "give one TABLE"},
      {{"list", "--csv", "--json", "a.dbf"}, "not both"},
      {{"export", "a.dbf"}, "give --csv FILE or --json FILE"},
      {{"count", "--limit", "3", "a.dbf"}, "unknown option '--limit'"},
      {{"count", "-x", "a.dbf"}, "give one TABLE"},  // a lone dash word is an argument
  };
  for (const Case& c : cases) {
    OrvalRun r = RunOrval(c.args, home_);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
