// orval create and orval drop as a user runs them: every option with a good and a bad value,
// the field and index forms, names the driver refuses, replacing, --like, and what drop says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run_orval.h"

namespace {

class CreateCommands : public ::testing::Test {
 protected:
  // The tables go to a directory of their own: the program's output is kept in home_.
  void SetUp() override { std::filesystem::create_directory(home_.File("data")); }
  std::string File(const std::string& name) const { return home_.File("data/" + name); }
  // The list is taken by value, so the subcommand can go in front without changing the caller's
  // copy.
  OrvalRun Create(std::vector<std::string> args) {
    args.insert(args.begin(), "create");
    return RunOrval(args, home_);
  }
  // Directory iteration has no fixed order, so the names are sorted before the exact comparisons,
  // which also catch a stray file left by a command. Capitals sort before small letters.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_.File("data")))
      if (e.is_regular_file()) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  testenv::TempDir home_;
};

TEST_F(CreateCommands, EveryFieldTypeAndTagForm) {
  // The bare name people gains .DBF, memo fields bring the .DBT, tags the .MDX, and born.ndx,
  // given without a directory, lands beside the table. After its expression a tag takes extras in
  // colon-separated parts: for= with a condition, unique, descending.
  OrvalRun r = Create({File("people"), "NAME:C:20", "AMOUNT:N:10:2", "BORN:D", "ACTIVE:L", "NOTES:M", "RATE:F:12:3",
                       "PIC:G", "RAW:B", "_VELLOLOCK:C:24", "--tag", "NAME=NAME", "--tag",
                       "RICH=UPPER(NAME):for=AMOUNT > 100 .AND. ACTIVE:unique", "--tag", "AMT=AMOUNT:descending",
                       "--ndx", "born.ndx=DTOS(BORN)+NAME"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("created " + File("people.DBF")), std::string::npos) << r.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"born.ndx", "people.DBF", "people.DBT", "people.MDX"}));
  r = RunOrval({"info", "--json", File("people.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"level\": 5"), std::string::npos) << r.out;
  r = RunOrval({"index", "list", File("people.DBF"), "--index", File("born.ndx")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("AMOUNT > 100 .AND. ACTIVE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("descending"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DTOS(BORN)+NAME"), std::string::npos) << r.out;
  r = RunOrval({"index", "check", File("people.DBF"), "--index", File("born.ndx")}, home_);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(CreateCommands, OptionsWithGoodAndBadValues) {
  struct Case {
    std::vector<std::string> options;
    // Status 1 means a readable command was refused with an error code, as for level 6; 2 means
    // the command line itself was malformed, as for level "four".
    int status;
    // An empty text is found in any string, so rows that succeed demand nothing of standard error.
    const char* said;  // in standard error
  } cases[] = {
      {{"--level", "3"}, 0, ""},
      {{"--level", "6"}, 1, "ErrInvalidParameter"},
      {{"--level", "four"}, 2, "not a number"},
      {{"--mdx-block-size", "2048"}, 0, ""},
      {{"--mdx-block-size", "1000"}, 1, "ErrInvalidParameter"},
      {{"--memo-block-size", "512"}, 0, ""},
      {{"--memo-block-size", "100"}, 1, "ErrInvalidParameter"},
      {{"--langdriver", "VL850DE0"}, 0, ""},
      {{"--langdriver", "NOPE"}, 1, "ErrBadLanguageDriver"},
      {{"--tag", "N=NAME:for=NOTES"}, 1, "ErrBadIndexDesc"},
      {{"--tag", "NAME"}, 2, "NAME=EXPR"},
      {{"--ndx", "=NAME"}, 2, "FILE=EXPR"},
  };
  for (const Case& c : cases) {
    // The memo field and the tag give both block size options a file to act on; the memo field is
    // also what the refused filter for=NOTES names.
    std::vector<std::string> args = {File("t"), "NAME:C:10", "NOTES:M", "--tag", "NAME=NAME"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    OrvalRun r = Create(args);
    EXPECT_EQ(r.status, c.status) << c.options[0] << " " << c.options[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (r.status != 0) {
      EXPECT_TRUE(Files().empty()) << c.options[0] << " " << c.options[1];
    } else {
      // The next row creates t again without --replace, which would fail while the table exists.
      ASSERT_EQ(RunOrval({"drop", File("t")}, home_).status, 0);
    }
  }
  // Success alone does not show that the option took effect, so the language driver is read back
  // from the table.
  ASSERT_EQ(Create({File("t"), "NAME:C:10", "--langdriver", "VL850DE0"}).status, 0);
  OrvalRun r = RunOrval({"info", File("t")}, home_);
  EXPECT_NE(r.out.find("VL850DE0"), std::string::npos) << r.out;
}

TEST_F(CreateCommands, FieldsAndNamesTheDriverRefuses) {
  // ErrFieldTooWide covers more than width: a repeated name, compared without regard to letter
  // case, and a name starting with a digit return it too. The level matters as well: PIC:G is
  // created at the default level in the first test but is unknown at level 4.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {{"NAME"}, 2, "NAME:TYPE"},
      {{"NAME:Q:1"}, 2, "field type"},
      {{"NAME:C"}, 2, "width"},
      {{"NAME:C:x"}, 2, "not a number"},
      {{"NAME:C:255"}, 1, "ErrFieldTooWide"},
      {{"name:L", "NAME:L"}, 1, "ErrFieldTooWide"},
      {{"1ST:L"}, 1, "ErrFieldTooWide"},
      {{"AMOUNT:N:20", "--level", "3"}, 1, "ErrFieldTooWide"},
      {{"PIC:G", "--level", "4"}, 1, "ErrUnknownPhysicalType"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {File("t")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    OrvalRun r = Create(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(Files().empty());
  }
  // The .dbt extension is kept for memo files, and the rule holds for small letters too.
  OrvalRun r = Create({File("t.dbt"), "A:L"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrInvalidFileName"), std::string::npos) << r.err;
  // A table without any field is a usage error, hence 2.
  EXPECT_EQ(Create({File("t")}).status, 2);
}

TEST_F(CreateCommands, AnExistingTableIsReplacedOnlyWithReplace) {
  ASSERT_EQ(Create({File("t"), "NAME:C:10", "NOTES:M", "--tag", "NAME=NAME"}).status, 0);
  OrvalRun r = Create({File("t"), "CODE:C:4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.DBF", "t.DBT", "t.MDX"}));
  ASSERT_EQ(Create({File("t"), "CODE:C:4", "--replace"}).status, 0);
  // The new table has neither memo field nor tag, so the old .DBT and .MDX must go; left behind,
  // they would describe data that no longer exists.
  EXPECT_EQ(Files(), (std::vector<std::string>{"t.DBF"}));
}

TEST_F(CreateCommands, LikeATableWithTags) {
  ASSERT_EQ(Create({File("a"), "NAME:C:10", "AMOUNT:N:8:2", "--tag", "NAME=NAME", "--tag",
                    "AMT=AMOUNT:for=AMOUNT > 0:descending", "--level", "4", "--langdriver", "VL850ML0"})
                .status,
            0);
  // Fields on the command line are added to those copied by --like.
  OrvalRun r = Create({File("b"), "--like", File("a.DBF"), "EXTRA:L"});
  ASSERT_EQ(r.status, 0) << r.err;
  OrvalRun a = RunOrval({"index", "list", File("a.DBF")}, home_);
  OrvalRun b = RunOrval({"index", "list", File("b.DBF")}, home_);
  ASSERT_EQ(a.status, 0);
  // Equal listings show that the expressions, the filter and the descending order were all copied.
  EXPECT_EQ(a.out, b.out);
  r = RunOrval({"info", File("b.DBF")}, home_);
  EXPECT_NE(r.out.find("EXTRA"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("VL850ML0"), std::string::npos) << r.out;
  // With --like no field argument is needed, so this is no usage error; the missing table gives
  // exit 1.
  r = Create({File("c"), "--like", File("none.DBF")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrTableNotFound"), std::string::npos) << r.err;
}

// A protected table's field descriptors are enciphered: --like reads them only after a login.
TEST_F(CreateCommands, LikeAProtectedTableTakesItsFieldsAfterTheLogin) {
  ASSERT_EQ(Create({File("p"), "NAME:C:10", "AMOUNT:N:8:2"}).status, 0);
  // Passwords reach the program through the environment, not as arguments.
  const std::vector<std::string> admin = {"ORVAL_ADMIN_PASSWORD=Adm1n-pw", "ORVAL_NEW_PASSWORD=Us3r-pw"};
  ASSERT_EQ(RunOrval({"users", "init", home_.File("data")}, home_, admin).status, 0);
  ASSERT_EQ(
      RunOrval({"users", "add", home_.File("data"), "ann", "--group", "SALES", "--level", "1"}, home_, admin).status,
      0);
  ASSERT_EQ(RunOrval({"protect", File("p.DBF"), "--group", "SALES"}, home_, admin).status, 0);

  OrvalRun r = RunOrval({"create", File("q"), "--like", File("p.DBF"), "--user", "ann", "--group", "SALES"}, home_,
                        {"ORVAL_PASSWORD=wrong"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrBadPassword"), std::string::npos) << r.err;
  r = RunOrval({"create", File("q"), "--like", File("p.DBF"), "--user", "ann", "--group", "SALES"}, home_,
               {"ORVAL_PASSWORD=Us3r-pw"});
  // This create has no --replace, so its success also shows that the failed login left no q
  // behind.
  ASSERT_EQ(r.status, 0) << r.err;
  // No login is given here: the copy takes the fields but not the protection, so info can read
  // them.
  r = RunOrval({"info", File("q.DBF")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("AMOUNT  N     8      2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("protected         no"), std::string::npos) << r.out;
}

TEST_F(CreateCommands, DropSaysWhatItRemoved) {
  ASSERT_EQ(Create({File("t"), "NAME:C:10", "NOTES:M", "--tag", "NAME=NAME"}).status, 0);
  OrvalRun r = RunOrval({"drop", File("t")}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f : {"t.DBF", "t.DBT", "t.MDX"})
    EXPECT_NE(r.err.find("removed " + File(f)), std::string::npos) << r.err;
  EXPECT_TRUE(Files().empty());
  r = RunOrval({"drop", File("t")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrTableNotFound"), std::string::npos) << r.err;
  std::ofstream(File("notes.txt")) << "words";
  // A file that is not a table is refused and stays on disk.
  r = RunOrval({"drop", File("notes.txt")}, home_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"notes.txt"}));
}

}  // namespace
