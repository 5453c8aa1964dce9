// Output that cannot be written: a full device ends every command with exit 1 and the system's
// reason; a reader that went away ends it quietly, killed by SIGPIPE or, with SIGPIPE ignored,
// with exit 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "dbf_writer.h"
#include "run_orval.h"

namespace {

// A table of 4000 records of 60 bytes: its listing is far more than one block of output.
std::string WriteLargeTable(const testenv::TempDir& dir) {
  DbfSpec s;
  s.fields = {{"NAME", 'C', 50}, {"QTY", 'N', 9}};
  for (int i = 0; i < 4000; ++i) s.records.push_back(" record " + std::to_string(i));
  std::string path = dir.File("large.dbf");
  WriteDbf(path, s);
  return path;
}

class OutputFailures : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(OutputFailures, AFullDeviceIsAFailureWithItsReason) {
  const std::string t = WriteLargeTable(home_);
  const std::vector<std::vector<std::string>> commands = {
      {"info", t},           {"info", "--json", t},       {"count", t}, {"list", t}, {"list", "--json", t},
      {"eval", t, "QTY"},    {"export", t, "--csv", "-"}, {"types"},    {"driver"},  {"langdrivers"},
      {"locks", "--json", t}};
  OrvalSetup full;
  full.stdoutPath = "/dev/full";
  for (const std::vector<std::string>& args : commands) {
    OrvalRun r = RunOrvalWith(args, home_, full);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "orval " + args[0] +
                         ": standard output could not be written: No space left on device (ErrWriteFailed 0x2402)\n")
        << ::testing::PrintToString(args);
  }
  // An export file on the full device, named by a link: reported with its path, and what the
  // link leads to is no file to remove.
  const std::string link = home_.File("out.json");
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  OrvalRun r = RunOrval({"export", t, "--json", link}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orval export: " + link +
                       ": the output file could not be written: No space left on device (ErrWriteFailed 0x2402)\n");
  struct stat st;
  EXPECT_EQ(lstat(link.c_str(), &st), 0) << "the link is still there";
}

TEST_F(OutputFailures, AClosedPipeEndsTheCommandQuietly) {
  const std::string t = WriteLargeTable(home_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", t}, {"info", t}, {"eval", t, "NAME"}, {"export", t, "--json", "-"}}) {
    OrvalSetup pipe;
    pipe.closedPipe = true;
    OrvalRun r = RunOrvalWith(args, home_, pipe);
    EXPECT_EQ(r.signal, SIGPIPE) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    pipe.ignoreSigpipe = true;
    r = RunOrvalWith(args, home_, pipe);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
}

// An export named into one of the table's own files (the table, its memo file, its production
// index, or a link to the table) is refused before anything is written: emptying it would
// destroy the records being exported, and the failed export would then remove the file.
TEST_F(OutputFailures, AnExportIntoTheTablesOwnFilesIsRefused) {
  const std::string t = home_.File("own.dbf");
  ASSERT_EQ(RunOrval({"create", t, "NAME:C:8", "NOTE:M", "--tag", "NAME=NAME"}, home_).status, 0);
  ASSERT_EQ(RunOrval({"append", t, "NAME=kept", "NOTE=text"}, home_).status, 0);
  const std::string link = home_.File("link.csv");
  ASSERT_EQ(symlink(t.c_str(), link.c_str()), 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::string> files = {t, home_.File("own.dbt"), home_.File("own.mdx")};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(read(f));
  for (const std::string& target : {files[0], files[1], files[2], link}) {
    OrvalRun r = RunOrval({"export", t, "--csv", target}, home_);
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err,
              "orval export: " + target + ": the output file is a file of the table (ErrInvalidParameter 0x2702)\n");
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read(files[i]), before[i]) << target << " " << files[i];
  }
  OrvalRun r = RunOrval({"list", t, "--csv"}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "NAME,NOTE\r\nkept,text\r\n");
}

}  // namespace
