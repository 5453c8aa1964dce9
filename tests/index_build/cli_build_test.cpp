// orval index add, drop and rebuild as a user runs them: tags and NDX files added over a table
// with records pass orval index check and the independent checker, rebuilding every tag gives
// the keys the tags had, and Ctrl-C during a build cancels it with every index as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "dbf_writer.h"
#include "run_orval.h"
#include "test_env.h"

namespace {

// Each test works in its own temporary directory and drives orval as a separate process, so it
// judges by exit status, printed text and the files left behind.
class CliBuildTest : public ::testing::Test {
 protected:
  // T.DBF: NAME C(12), AMOUNT N(9,2), DAY D; every tenth record deleted, some blank values.
  void WriteTable(uint32_t records) {
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 12}, {"AMOUNT", 'N', 9, 2}, {"DAY", 'D', 8}};
    spec.languageId = 0x1B;
    std::mt19937 random(11);
    spec.records.reserve(records);
    for (uint32_t i = 0; i < records; ++i) {
      char name[16], amount[16], day[16];
      std::snprintf(name, sizeof name, "%-12s", i % 97 == 5 ? "" : ("K" + std::to_string(random() % 40000)).c_str());
      // Amounts run from -300.00 to 699.99: a draw of 45678 gives 156.78. A condition such as
      // AMOUNT > 100 therefore takes some records and leaves others.
      std::snprintf(amount, sizeof amount, "%9.2f", static_cast<double>(random() % 100000) / 100 - 300);
      // Days stop at 28 so that they exist in every month. The 70 * 12 * 28 = 23520 possible dates
      // are fewer than 30000 records, so a unique tag over that many is sure to meet repeated
      // keys.
      std::snprintf(day, sizeof day, "%04u%02u%02u", 1950 + static_cast<unsigned>(random() % 70),
                    1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28));
      spec.records.push_back(std::string(i % 10 == 3 ? "*" : " ") + name + (i % 53 == 7 ? "         " : amount) + day);
    }
    WriteDbf(table_, spec);
  }

  OrvalRun Run(const std::vector<std::string>& args) { return RunOrval(args, dir_); }
  void Ok(const std::vector<std::string>& args) {
    const OrvalRun r = Run(args);
    EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err << r.out;
  }
  std::string Keys(const std::string& tag) {
    const OrvalRun r = Run({"index", "keys", "--tag", tag, table_});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  std::vector<std::string> KeyTables() {
    std::vector<std::string> names;
    // Interrupted takes a file with this prefix as the sign that a build is under way, and the
    // tests take one left afterwards as a failure.
    if (DIR* d = opendir(dir_.path().c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind("__KYT", 0) == 0) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // The production index (a null file) or an NDX file.
  void ExpectSound(const char* ndx = nullptr) {
    const std::string index = ndx ? dir_.File(ndx) : dir_.File("T.MDX");
    if (ndx) {
      Ok({"index", "check", "--index", index, table_});
    } else {
      Ok({"index", "check", table_});
    }
    // A second opinion from a separate Python program, which can show an error that orval's own
    // check would miss.
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {index, "--dbf", table_}, dir_, &out, &err), 0) << out << err;
  }

  // Runs orval, and presses Ctrl-C once its build has made its key table.
  OrvalRun Interrupted(const std::vector<std::string>& args) {
    // Output goes to files, not pipes, so the child cannot block on a full pipe while the loop
    // below only polls.
    const std::string out = dir_.File(".out"), err = dir_.File(".err");
    const std::string program = testenv::BuildDir() + "/bin/orval";
    const pid_t pid = fork();
    if (pid == 0) {
      // A HOME in the temporary directory and the unset variables keep the user's own settings out
      // of the run.
      setenv("HOME", dir_.path().c_str(), 1);
      unsetenv("ORVAL_CONFIG");
      unsetenv("XDG_CONFIG_HOME");
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only if execv fails; _exit skips the exit handlers the child inherited from the
      // test process.
      _exit(127);
    }
    OrvalRun r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool sent = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      // The interrupt is sent once, and not before the key table exists, since an earlier one
      // could arrive before the build has begun.
      if (!sent && !KeyTables().empty()) {
        kill(pid, SIGINT);
        sent = true;
      }
      // After 120 seconds the child is killed, and the loop goes on until waitpid has collected
      // it.
      if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(sent) << "the build made no key table";
    // An end by signal becomes -1, so a test that expects 1 also proves that orval handled Ctrl-C
    // and exited by itself. Only the error text is read back; r.out stays empty.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* f = std::fopen(err.c_str(), "r");
    for (int c; f && (c = std::fgetc(f)) != EOF;) r.err += static_cast<char>(c);
    if (f) std::fclose(f);
    return r;
  }

  // Must stay ahead of table_, whose initializer uses it: members are initialized in the order of
  // declaration.
  testenv::TempDir dir_;
  std::string table_ = dir_.File("T.DBF");
};

TEST_F(CliBuildTest, IndexesAddedOverRecordsAreSoundAndRebuildTheSame) {
  WriteTable(30000);
  Ok({"index", "add", "--tag", "NAME", table_, "NAME"});
  Ok({"index", "add", "--tag", "BIG", "--for", "AMOUNT > 100", "--descending", table_, "AMOUNT"});
  Ok({"index", "add", "--tag", "UDAY", "--unique", table_, "DAY"});
  Ok({"index", "add", "--tag", "MIX", table_, "UPPER(NAME)+DTOS(DAY)"});
  Ok({"index", "add", "--ndx", dir_.File("NAME.NDX"), table_, "NAME"});
  ExpectSound();
  ExpectSound("NAME.NDX");
  std::map<std::string, std::string> keys;
  // Kept as printed text, so the comparison after the rebuild covers the order of the keys as well
  // as their values.
  for (const char* tag : {"NAME", "BIG", "UDAY", "MIX"}) keys[tag] = Keys(tag);
  EXPECT_NE(keys["NAME"].find("K"), std::string::npos);

  Ok({"index", "rebuild", table_});
  for (const char* tag : {"NAME", "BIG", "UDAY", "MIX"}) EXPECT_EQ(Keys(tag), keys[tag]) << tag;
  Ok({"index", "rebuild", "--tag", "MIX", table_});
  Ok({"index", "rebuild", "--ndx", dir_.File("NAME.NDX"), table_});
  EXPECT_EQ(Keys("MIX"), keys["MIX"]);
  ExpectSound();
  ExpectSound("NAME.NDX");

  // The key differs from that of the existing tag, so it is the name alone that makes this add
  // fail.
  const OrvalRun again = Run({"index", "add", "--tag", "NAME", table_, "DAY"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("TagExists"), std::string::npos) << again.err;
  Ok({"index", "drop", "--tag", "BIG", table_});
  Ok({"index", "drop", "--ndx", dir_.File("NAME.NDX"), table_});
  // Dropping one tag keeps the production file, which still holds others, while dropping an NDX
  // index removes its file.
  EXPECT_NE(access(dir_.File("T.MDX").c_str(), F_OK), -1);
  EXPECT_EQ(access(dir_.File("NAME.NDX").c_str(), F_OK), -1);
  const OrvalRun list = Run({"index", "list", table_});
  EXPECT_EQ(list.out.find("BIG"), std::string::npos) << list.out;
  EXPECT_EQ(Run({"index", "drop", "--tag", "BIG", table_}).status, 1);
  EXPECT_EQ(Run({"index", "add", table_, "NAME"}).status, 2) << "a tag or a file is named";
  ExpectSound();
  EXPECT_TRUE(KeyTables().empty());
}

// A key or FOR text that does not compile is reported with the expression engine's error and
// the character where it stopped, and one of the wrong type as such, not as an index
// description the driver cannot use.
TEST_F(CliBuildTest, AKeyThatDoesNotCompileIsNamedWithItsError) {
  WriteTable(20);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Positions count from 1, and a text that breaks off is reported one past its end: "AMOUNT +"
  // has 8 characters and gives 9, "UPPER(NAME" has 10 and gives 11.
  const std::string notCompiled = "the expression does not compile at character ";
  const std::string unsupported = " (ErrNotSupported 0x3001)", invalidType = " (ErrInvalidType 0x2701)";
  const std::vector<Case> cases = {
      {{"--tag", "X", table_, "AMOUNT +"}, notCompiled + "9: ExprBadOperand (expression error 56)" + unsupported},
      {{"--tag", "X", table_, "NOSUCH"}, notCompiled + "1: ExprUnknownField (expression error 167)" + unsupported},
      {{"--tag", "X", "--for", "NOSUCH > 1", table_, "NAME"},
       notCompiled + "1: ExprUnknownField (expression error 167)" + unsupported},
      {{"--ndx", dir_.File("X.NDX"), table_, "UPPER(NAME"},
       notCompiled + "11: ExprMissingClose (expression error 62)" + unsupported},
      // Texts that compile but give the wrong type: a logical key, a FOR condition that is none.
      {{"--tag", "X", table_, "AMOUNT > 0"},
       "the key is a logical value: keys are text, numbers or dates" + invalidType},
      {{"--tag", "X", "--for", "NAME", table_, "NAME"}, "the FOR condition is not a logical expression" + invalidType},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"index", "add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const OrvalRun r = Run(args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.err, "orval index add: " + table_ + ": " + c.error + "\n");
  }
  // Neither index file existed before, so a refused add must not leave one behind.
  EXPECT_EQ(access(dir_.File("T.MDX").c_str(), F_OK), -1);
  EXPECT_EQ(access(dir_.File("X.NDX").c_str(), F_OK), -1);
}

TEST_F(CliBuildTest, CtrlCCancelsABuildLeavingEveryIndexAsItWas) {
  // The table is large so that the build is still running when the polling loop sees the key table
  // and sends the signal.
  WriteTable(400000);
  Ok({"index", "add", "--tag", "NAME", table_, "NAME"});
  const std::string before = Keys("NAME");
  // The second build starts from the files the first cancelled one left. After the add MIX must
  // not be listed, and after the rebuild NAME must still print the same keys.
  for (const std::vector<std::string>& build :
       {std::vector<std::string>{"index", "add", "--tag", "MIX", table_, "UPPER(NAME)+DTOS(DAY)"},
        std::vector<std::string>{"index", "rebuild", table_}}) {
    const OrvalRun r = Interrupted(build);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
    EXPECT_TRUE(KeyTables().empty()) << "the key table went with the build";
    const OrvalRun list = Run({"index", "list", table_});
    EXPECT_EQ(list.out.find("MIX"), std::string::npos) << list.out;
    EXPECT_EQ(Keys("NAME"), before);
    ExpectSound();
  }
}

}  // namespace
