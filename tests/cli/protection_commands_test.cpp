// orval users, protect and unprotect, and the table commands on a protected table: the
// commands as the issue spells them, each level's rights, the login from every source, and no
// password in any output or on any command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf_writer.h"
#include "memo_table.h"
#include "run_orval.h"

namespace {

constexpr char kAdminPassword[] = "Adm1n-Secret";

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened reads
// as an empty string.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test starts with a plain three-record table and a user file holding one user for each kind
// of right: ann at level 1, bob at 3, cid at 7 and dan at 8. Commands go through Run, which keeps
// their output for the password search in TearDown.
class ProtectionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DbfSpec s;
    s.fields = {{"NAME", 'C', 8}, {"SALARY", 'N', 7}, {"NOTES", 'C', 12}};
    s.records = {" Ann        1200quiet", " Bob         980loud", " Cid        3400none"};
    WriteDbf(Table(), s);
    // Kept before anything is protected; later tests compare the file with these bytes to show
    // that it came back, or was never touched.
    plain_ = ReadFileText(Table());
    // The user file must exist before users can be added. The administrator's password goes in
    // through the environment, as the new users' passwords do below.
    Ok(Run({"users", "init", dir_.path()}, {Admin()}));
    for (auto [user, level] : {std::pair{"ann", "1"}, {"bob", "3"}, {"cid", "7"}, {"dan", "8"}})
      Ok(Run({"users", "add", dir_.path(), user, "--group", "STAFF", "--level", level, "--full-name",
              std::string("User ") + user},
             {Admin(), "ORVAL_NEW_PASSWORD=" + Password(user)}));
  }
  void TearDown() override {
    // Whatever ran, no password showed in what it wrote.
    for (const std::string& shown : shown_)
      for (const std::string& secret : Secrets()) EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
  }

  static std::string Password(const std::string& user) { return user + "-Pw7"; }
  // The wrong password is in the list too: what was typed in error must not be repeated in a
  // message either.
  static std::vector<std::string> Secrets() {
    return {kAdminPassword, Password("ann"), Password("bob"), Password("cid"), Password("dan"), "Wr0ng-pw"};
  }
  static std::string Admin() { return std::string("ORVAL_ADMIN_PASSWORD=") + kAdminPassword; }
  std::string Table() const { return dir_.File("STAFF.DBF"); }

  // Table and user file live in dir_, while home_ serves as HOME and holds the captured output, so
  // the two do not mix.
  OrvalRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    OrvalRun r = RunOrval(args, home_, env);
    shown_.push_back(r.out);
    shown_.push_back(r.err);
    return r;
  }
  // A failed ASSERT returns from Ok only; the test that called it goes on.
  void Ok(const OrvalRun& r) { ASSERT_EQ(r.status, 0) << r.err; }
  // Command lines that fail: each ends with its exit status and says what it should.
  struct Refused {
    std::vector<std::string> args;
    std::vector<std::string> env;
    // In these tests 2 stands for a command line that is wrong in itself, and 1 for a well-formed
    // command that could not be carried out or was refused.
    int status;
    const char* says;
  };
  // Only standard error is searched for the text. A case that fails does not stop the ones after
  // it.
  void ExpectEach(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
      OrvalRun r = Run(c.args, c.env);
      EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << " " << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  // A table command as a user logs in with the password in the environment.
  OrvalRun As(const std::string& user, std::vector<std::string> args, const std::string& password = "") {
    // The login options go at the end, so any table command can be passed in unchanged. An empty
    // password argument means the user's usual one, so this helper cannot log in with an empty
    // password.
    args.insert(args.end(), {"--user", user, "--group", "STAFF"});
    return Run(args, {"ORVAL_PASSWORD=" + (password.empty() ? Password(user) : password)});
  }
  // The levels stand for read, modify, insert and delete, and a user has a right when his level is
  // not above the number. So 7,3,3,1 lets cid (7) read, bob (3) also modify and insert, and only
  // ann (1) delete. SALARY=3,1 is read up to level 3 and written at level 1: bob sees it but
  // cannot change it. NOTES=1,1 is for ann alone.
  void Protect() {
    Ok(Run({"protect", Table(), "--group", "STAFF", "--levels", "7,3,3,1", "--field", "SALARY=3,1", "--field",
            "NOTES=1,1"},
           {Admin()}));
  }

  testenv::TempDir dir_, home_;
  std::string plain_;
  // Standard output and standard error of every command started through Run, in the order they
  // ran.
  std::vector<std::string> shown_;
};

TEST_F(ProtectionCommandsTest, UsersAreListedRemovedAndGivenNewPasswords) {
  OrvalRun r = Run({"users", "list", dir_.path()}, {Admin()});
  Ok(r);
  for (const char* text : {"ann", "bob", "cid", "dan", "STAFF", "User bob"})
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
  r = Run({"users", "list", dir_.path(), "--json"}, {Admin()});
  Ok(r);
  EXPECT_NE(r.out.find("\"user\": \"cid\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"level\": 7"), std::string::npos) << r.out;

  Ok(Run({"users", "passwd", dir_.path(), "bob"}, {Admin(), "ORVAL_NEW_PASSWORD=Fresh-Pw9"}));
  Ok(Run({"users", "remove", dir_.path(), "cid"}, {Admin()}));
  r = Run({"users", "list", dir_.path()}, {Admin()});
  EXPECT_EQ(r.out.find("cid"), std::string::npos) << r.out;
  // Removing the same user again fails and names him, which shows that the first removal was
  // stored.
  r = Run({"users", "remove", dir_.path(), "cid"}, {Admin()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no user cid"), std::string::npos) << r.err;

  // The same name in two groups: which one must be said.
  Ok(Run({"users", "add", dir_.path(), "bob", "--group", "HR", "--level", "2"},
         {Admin(), "ORVAL_NEW_PASSWORD=Other-Pw1"}));
  // bob is now in STAFF and in HR. The name alone is ambiguous, so the command stops with status 2
  // and removes neither; the next one takes away only the HR entry.
  r = Run({"users", "remove", dir_.path(), "bob"}, {Admin()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("give --group"), std::string::npos) << r.err;
  Ok(Run({"users", "remove", dir_.path(), "bob", "--group", "HR"}, {Admin()}));

  Protect();
  // The default password, replaced by users passwd above, must no longer open the table, while the
  // new one does. The login in STAFF also shows that removing bob from HR left this entry alone.
  EXPECT_EQ(As("bob", {"count", Table()}).status, 1);
  OrvalRun counted = As("bob", {"count", Table()}, "Fresh-Pw9");
  Ok(counted);
  EXPECT_EQ(counted.out, "3\n");
}

TEST_F(ProtectionCommandsTest, WhatTheUsersCommandRefuses) {
  // SetUp has already made the user file, so a second init must refuse and name it. Limits are
  // tried just past the edge: level 9 where 8 is the highest, and a password of 17 characters
  // where 16 fit. The cases with a bad level or a name that is too long give no new password, yet
  // expect status 2, so the arguments are judged before the password is missed.
  ExpectEach({
      {{"users", "list", dir_.path()}, {"ORVAL_ADMIN_PASSWORD=Wr0ng-pw"}, 1, "ErrBadPassword"},
      {{"users", "list", dir_.path()}, {}, 1, "ORVAL_ADMIN_PASSWORD"},
      {{"users", "init", dir_.path()}, {Admin()}, 1, "DBSYSTEM.DB"},
      {{"users", "add", dir_.path(), "ann", "--group", "STAFF", "--level", "2"},
       {Admin(), "ORVAL_NEW_PASSWORD=x-Pw1"},
       1,
       "ErrUserExists"},
      {{"users", "add", dir_.path(), "eve", "--group", "STAFF", "--level", "9"}, {Admin()}, 2, "1 to 8"},
      {{"users", "add", dir_.path(), "eve", "--group", "STAFF"}, {Admin()}, 2, "--level"},
      {{"users", "add", dir_.path(), "toolongname", "--group", "STAFF", "--level", "2"}, {Admin()}, 2, "1 to 8"},
      {{"users", "add", dir_.path(), "eve", "--group", "STAFF", "--level", "2"},
       {Admin(), "ORVAL_NEW_PASSWORD=has blank"},
       1,
       "without blanks"},
      {{"users", "add", dir_.path(), "eve", "--group", "STAFF", "--level", "2"},
       {Admin(), "ORVAL_NEW_PASSWORD=seventeen-chars!!"},
       1,
       "16 characters"},
      {{"users", "add", dir_.path(), "eve", "--group", "STAFF", "--level", "2"}, {Admin()}, 1, "ORVAL_NEW_PASSWORD"},
      {{"users", "passwd", dir_.path(), "nobody"}, {Admin()}, 1, "no user nobody"},
      {{"users", "list", dir_.path(), "--level", "2"}, {Admin()}, 2, "takes no --level"},
      {{"users", "frobnicate", dir_.path()}, {Admin()}, 2, "unknown subcommand"},
      {{"users"}, {Admin()}, 2, "give a subcommand"},
  });
}

TEST_F(ProtectionCommandsTest, EachLevelReadsWhatItMay) {
  Protect();
  // The bytes on disk must differ, or the reads below would prove nothing about protection.
  EXPECT_NE(ReadFileText(Table()), plain_);
  // ann (1): everything; bob (3): no NOTES; cid (7): no SALARY either; dan (8): no records.
  OrvalRun r = As("ann", {"list", Table()});
  Ok(r);
  for (const char* text : {"Ann", "1200", "quiet"}) EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
  r = As("bob", {"list", Table()});
  Ok(r);
  EXPECT_NE(r.out.find("1200"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("quiet"), std::string::npos) << r.out;
  r = As("cid", {"export", Table(), "--csv", "-"});
  Ok(r);
  EXPECT_NE(r.out.find("Ann"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("1200"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("quiet"), std::string::npos) << r.out;
  // dan's level 8 is above the read level 7. Nothing may reach standard output, not even a
  // heading.
  r = As("dan", {"list", Table()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrNoTableRight"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");

  // info still works without the right to read records, and reports that there are no rights.
  r = As("dan", {"info", Table()});
  Ok(r);
  EXPECT_NE(r.out.find("protected         yes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("rights            none"), std::string::npos) << r.out;
  // For bob at level 3, modify is true (3 is within 3) and delete is false (3 is above 1). SALARY
  // is read-only, since he is within its read level 3 but above its write level 1, and NOTES is
  // closed to him.
  r = As("bob", {"info", Table(), "--json"});
  Ok(r);
  EXPECT_NE(r.out.find("\"modify\": true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"delete\": false"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"access\": \"read-only\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"access\": \"none\""), std::string::npos) << r.out;
}

TEST_F(ProtectionCommandsTest, TheLoginComesFromOptionsVariablesOrAFile) {
  Protect();
  std::string file = dir_.File("pw.txt");
  // The file ends with a newline and the logins below succeed, so the line end does not count as
  // part of the password.
  std::ofstream(file) << Password("bob") << "\n";
  chmod(file.c_str(), 0600);
  Ok(Run({"count", Table(), "--user", "bob", "--group", "STAFF", "--password-file", file}));
  // The sources can be mixed: user and group from variables, the password from the file.
  Ok(Run({"count", Table(), "--password-file", file}, {"ORVAL_USER=bob", "ORVAL_GROUP=STAFF"}));

  // The first three cases leave out the user, then the group, then the password, and each message
  // must name what is missing. The runner drops inherited ORVAL login variables and gives
  // /dev/null as standard input, so nothing can fill the gap. The right password with the wrong
  // group gets the same error as a wrong password. TearDown checks that the refused passwords are
  // not repeated.
  ExpectEach({
      {{"count", Table()}, {}, 1, "--user"},
      {{"count", Table(), "--user", "bob"}, {}, 1, "--group"},
      {{"count", Table(), "--user", "bob", "--group", "STAFF"}, {}, 1, "ORVAL_PASSWORD"},
      {{"count", Table(), "--user", "bob", "--group", "STAFF"}, {"ORVAL_PASSWORD=Wr0ng-pw"}, 1, "ErrBadPassword"},
      {{"count", Table(), "--user", "bob", "--group", "STAFF", "--password-file", dir_.File("none")},
       {},
       1,
       "cannot be read"},
      {{"count", Table(), "--user", "bob", "--group", "HR"},
       {"ORVAL_PASSWORD=" + Password("bob")},
       1,
       "ErrBadPassword"},
      // No option takes the password, and what was typed is never repeated.
      {{"count", Table(), "--user", "bob", "--password", "Wr0ng-pw"}, {}, 2, "--password-file"},
      {{"count", Table(), "--user", "bob", "--password=Wr0ng-pw"}, {}, 2, "no option takes a password"},
      {{"users", "list", dir_.path(), "--password", "Wr0ng-pw"}, {}, 2, "no option takes a password"},
      {{"protect", Table(), "--group", "STAFF", "--admin-password=Wr0ng-pw"}, {}, 2, "unknown option"},
      {{"users", "add", dir_.path(), "eve", "Wr0ng-pw"}, {Admin()}, 2, "too many arguments"},
  });
}

TEST_F(ProtectionCommandsTest, UnprotectGivesTheTableBackAsItWas) {
  Protect();
  // Another protection: the group's key and the rights change together.
  Ok(Run({"users", "add", dir_.path(), "hal", "--group", "HR", "--level", "1"},
         {Admin(), "ORVAL_NEW_PASSWORD=" + Password("hal")}));
  // The table is already protected for STAFF here, so this replaces one protection with another.
  // ann's login, good until now, must fail afterwards, while hal's reads all three records.
  Ok(Run({"protect", Table(), "--group", "HR"}, {Admin()}));
  EXPECT_EQ(As("ann", {"count", Table()}).status, 1);
  OrvalRun r = Run({"count", Table(), "--user", "hal", "--group", "HR"}, {"ORVAL_PASSWORD=" + Password("hal")});
  Ok(r);
  EXPECT_EQ(r.out, "3\n");
  // A wrong administrator's password must leave the protection in place; the next line then
  // removes it with the right one.
  EXPECT_EQ(Run({"unprotect", Table()}, {"ORVAL_ADMIN_PASSWORD=Wr0ng-pw"}).status, 1);
  Ok(Run({"unprotect", Table()}, {Admin()}));
  // Byte for byte the file from SetUp, even after two protections in a row.
  EXPECT_EQ(ReadFileText(Table()), plain_);
  r = Run({"list", Table()});
  Ok(r);
  EXPECT_NE(r.out.find("quiet"), std::string::npos) << r.out;
  // A plain table stays as it is.
  Ok(Run({"unprotect", Table()}, {Admin()}));
  EXPECT_EQ(ReadFileText(Table()), plain_);
}

TEST_F(ProtectionCommandsTest, WhatProtectRefuses) {
  // Three levels are too few and 9 is out of range, so both get the R,M,I,D message. SALARY=1,3
  // would let level 3 write what only level 1 may read, which breaks WRITE <= READ. An unknown
  // field gives status 1, not 2, because the table must be looked at to find that out.
  ExpectEach({
      {{"protect", Table()}, {Admin()}, 2, "--group"},
      {{"protect", Table(), "--group", "STAFF", "--levels", "1,2,3"}, {Admin()}, 2, "R,M,I,D"},
      {{"protect", Table(), "--group", "STAFF", "--levels", "1,2,3,9"}, {Admin()}, 2, "R,M,I,D"},
      {{"protect", Table(), "--group", "STAFF", "--field", "SALARY=1,3"}, {Admin()}, 2, "WRITE <= READ"},
      {{"protect", Table(), "--group", "STAFF", "--field", "SALARY"}, {Admin()}, 2, "NAME=READ,WRITE"},
      {{"protect", Table(), "--group", "STAFF", "--field", "WAGES=3,1"}, {Admin()}, 1, "no field WAGES"},
      {{"protect", Table(), "--group", "STAFF"}, {"ORVAL_ADMIN_PASSWORD=Wr0ng-pw"}, 1, "ErrBadPassword"},
      {{"protect", dir_.File("NONE.DBF"), "--group", "STAFF"}, {Admin()}, 1, "ErrTableNotFound"},
  });
  // One comparison after all the cases: no refusal may have left a half-protected table.
  EXPECT_EQ(ReadFileText(Table()), plain_);

  // A level-3 memo file has no enciphered form.
  DbfSpec memo;
  memo.fields = {{"NOTE", 'M', 10}};
  memo.version = 0x83;
  WriteDbf(dir_.File("MEMO.DBF"), memo);
  std::string dbt(512, '\0');
  dbt[0] = 1;
  std::ofstream(dir_.File("MEMO.DBT"), std::ios::binary) << dbt;
  const std::string before = ReadFileText(dir_.File("MEMO.DBF"));
  OrvalRun r = Run({"protect", dir_.File("MEMO.DBF"), "--group", "STAFF"}, {Admin()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("only a level-4 DBT memo file"), std::string::npos) << r.err;
  // The refusal has to come before the DBF is touched, or the table would be enciphered while its
  // memo file is not.
  EXPECT_EQ(ReadFileText(dir_.File("MEMO.DBF")), before);
}

// A protected table with a memo file and a production index: protecting enciphers both, the
// index is sound to orval index check and seeks for every level that may read, the memo values
// follow the field rights, and unprotecting gives every value and key back in plain files.
TEST_F(ProtectionCommandsTest, MemoFileAndProductionIndexAreProtectedWithTheTable) {
  // SetUp has already written a STAFF.DBF, and without overwrite_existing copy_file would throw.
  // From here on plain_ no longer describes the table, so this test compares exports instead.
  for (const char* ext : {"DBF", "MDX"})
    std::filesystem::copy_file(testenv::FixturesDir() + "/index/STAFF." + ext, dir_.File(std::string("STAFF.") + ext),
                               std::filesystem::copy_options::overwrite_existing);
  std::vector<std::string> notes;
  // Every seventh note is empty, and every fifth of the others gets 900 tildes, so the memo file
  // holds missing, short and long values. Note 30 is a long one; note 35 is empty, because the
  // test for seven comes first.
  for (int i = 1; i <= 200; ++i)
    notes.push_back(i % 7 == 0 ? "" : "note " + std::to_string(i) + (i % 5 == 0 ? std::string(900, '~') : ""));
  testenv::AddMemoField(Table(), dir_.File("STAFF.DBT"), notes);
  const OrvalRun before = Run({"export", Table(), "--csv", "-"});
  Ok(before);
  // Makes sure the long value of record 30 can be read before protecting; the searches for it
  // below depend on that.
  ASSERT_NE(before.out.find("note 30~~~"), std::string::npos) << before.out.substr(0, 400);

  Ok(Run({"protect", Table(), "--group", "STAFF", "--levels", "7,3,3,1", "--field", "NOTE=3,1"}, {Admin()}));
  const std::string dbt = ReadFileText(dir_.File("STAFF.DBT")), mdx = ReadFileText(dir_.File("STAFF.MDX"));
  // This byte of the memo file must be 0xFF while the table is protected; after unprotect the test
  // expects 0 in the same place.
  EXPECT_EQ(static_cast<uint8_t>(dbt[22]), 0xFF);
  // The search text is the start of several notes, such as 3, 30 and 31, so one hit would mean
  // that values were left readable.
  EXPECT_EQ(dbt.find("note 3"), std::string::npos) << "a memo value in the clear";
  EXPECT_EQ(mdx.find("Quist"), std::string::npos) << "a key in the clear";
  EXPECT_EQ(mdx.find("UPPER(NAME)"), std::string::npos) << "a key expression in the clear";
  // Without a login even the index check must fail; bob's run of it then succeeds.
  EXPECT_EQ(Run({"index", "check", Table()}).status, 1);

  OrvalRun r = As("bob", {"index", "check", Table()});
  Ok(r);
  EXPECT_NE(r.out.find("CITYNAME: 200 keys, 3 levels, 23 nodes: sound"), std::string::npos) << r.out;
  struct Level {
    const char* user;
    bool seesNote;
  };
  // All three may read records, so the same seek finds the same row for each of them. NOTE is
  // readable up to level 3, so only cid (7) gets the row without its memo.
  for (const Level& l : {Level{"ann", true}, Level{"bob", true}, Level{"cid", false}}) {
    SCOPED_TRACE(l.user);
    r = As(l.user, {"seek", Table(), "--tag", "NAME", "Quist Eva"});
    Ok(r);
    EXPECT_NE(r.out.find("Osaka"), std::string::npos) << r.out;
    // Checks both directions: the memo must show for ann and bob and must be absent for cid.
    EXPECT_EQ(r.out.find("note 30~~~") != std::string::npos, l.seesNote) << r.out;
  }
  r = As("dan", {"seek", Table(), "--tag", "NAME", "Quist"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  r = As("ann", {"export", Table(), "--csv", "-"});
  Ok(r);
  // ann may read every field, so her export of the protected table must equal the plain one
  // exactly.
  EXPECT_EQ(r.out, before.out);

  // A change of a keyed field moves its keys in the enciphered nodes; bob may not see NOTE,
  // cid may not modify.
  Ok(As("ann", {"update", Table(), "30", "NAME=Zeta Eva"}));
  // Modifying needs level 3 or lower, and cid has 7.
  EXPECT_EQ(As("cid", {"update", Table(), "31", "NAME=Zeta Ida"}).status, 1);
  r = As("bob", {"seek", Table(), "--tag", "NAME", "Zeta"});
  Ok(r);
  EXPECT_NE(r.out.find("     30  Zeta Eva"), std::string::npos) << r.out;
  // The old key must be gone as well as the new one added: a seek that finds nothing ends with
  // status 1.
  EXPECT_EQ(As("bob", {"seek", Table(), "--tag", "NAME", "Quist Eva"}).status, 1);
  r = As("bob", {"index", "check", Table()});
  Ok(r);
  // Still 200 keys: the update replaced the key of record 30 rather than adding a second one.
  EXPECT_NE(r.out.find("UNAME: 200 keys"), std::string::npos) << r.out;
  // Puts the name back, because the export after unprotect is compared with the one taken at the
  // start.
  Ok(As("ann", {"update", Table(), "30", "NAME=Quist Eva"}));

  // Reindexed and given a new tag and an NDX file: the keys come from the deciphered records,
  // and the new index files are enciphered too.
  Ok(As("ann", {"index", "rebuild", Table()}));
  Ok(As("ann", {"index", "add", "--tag", "NOTECITY", Table(), "CITY+DEPT"}));
  Ok(As("ann", {"index", "add", "--ndx", dir_.File("DEPT.NDX"), Table(), "DEPT"}));
  // The key expression given on the command line must not be readable in the index file, and the
  // same holds for the NDX file on the next line.
  EXPECT_EQ(ReadFileText(dir_.File("STAFF.MDX")).find("CITY+DEPT"), std::string::npos);
  EXPECT_EQ(ReadFileText(dir_.File("DEPT.NDX")).find("DEPT"), std::string::npos);
  r = As("bob", {"index", "check", Table(), "--index", dir_.File("DEPT.NDX")});
  Ok(r);
  // The tags that were there, the added one and the separate NDX file must each hold one key per
  // record.
  for (const char* text : {"NAME: 200 keys", "CITYNAME: 200 keys", "NOTECITY: 200 keys", "DEPT.NDX: 200 keys"})
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
  r = As("cid", {"seek", Table(), "--tag", "NAME", "Quist Eva"});
  Ok(r);
  EXPECT_NE(r.out.find("     30  Quist Eva"), std::string::npos) << r.out;
  Ok(As("ann", {"index", "drop", "--tag", "NOTECITY", Table()}));

  Ok(Run({"unprotect", Table()}, {Admin()}));
  EXPECT_EQ(static_cast<uint8_t>(ReadFileText(dir_.File("STAFF.DBT"))[22]), 0);
  EXPECT_NE(ReadFileText(dir_.File("STAFF.MDX")).find("UPPER(NAME)"), std::string::npos);
  r = Run({"export", Table(), "--csv", "-"});
  Ok(r);
  // The update was undone, so every value, the memos included, must match the export made before
  // protecting.
  EXPECT_EQ(r.out, before.out);
  Ok(Run({"index", "check", Table()}));
  std::string out, err;
  EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {dir_.File("STAFF.MDX"), "--dbf", Table()}, dir_, &out, &err), 0)
      << out << err;
}

// At a terminal, passwords are asked without echo (twice when they are new); names are echoed.
TEST_F(ProtectionCommandsTest, PasswordsAreAskedAtATerminalWithoutEcho) {
  // The script takes the number of entries to type, the entries themselves and then the command:
  // "2", two passwords, and orval with its arguments.
  const std::string script = std::string(ORVAL_CLI_TESTS) + "/terminal_session.py";
  const std::string orval = testenv::BuildDir() + "/bin/orval";
  // users init needs a directory without a user file, and dir_ has had one since SetUp.
  testenv::TempDir other;
  std::string err;
  OrvalRun typed;
  // users init at a terminal: the new administrator's password twice.
  int status = RunPythonFile(script, {"2", "T3rm-Admin", "T3rm-Admin", orval, "users", "init", other.path()}, home_,
                             &typed.out, &err);
  // -1 is what comes back when python3 cannot be run; here that skips the test instead of failing
  // it.
  if (status == -1) GTEST_SKIP() << "no /usr/bin/python3";
  ASSERT_EQ(status, 0) << typed.out << err;
  EXPECT_NE(typed.out.find("the administrator's password: "), std::string::npos) << typed.out;
  EXPECT_NE(typed.out.find("again: "), std::string::npos) << typed.out;
  // These runs bypass Run, so TearDown does not see their output and the search for passwords has
  // to be made here.
  EXPECT_EQ(typed.out.find("T3rm-Admin"), std::string::npos) << typed.out;
  // Two entries that differ are refused.
  testenv::TempDir third;
  status = RunPythonFile(script, {"2", "T3rm-Admin", "T3rm-Other", orval, "users", "init", third.path()}, home_,
                         &typed.out, &err);
  EXPECT_EQ(status, 1) << typed.out;
  EXPECT_NE(typed.out.find("differ"), std::string::npos) << typed.out;

  // A login at the terminal: the user and group echoed, the password not.
  Protect();
  status =
      RunPythonFile(script, {"3", "bob", "STAFF", Password("bob"), orval, "count", Table()}, home_, &typed.out, &err);
  ASSERT_EQ(status, 0) << typed.out << err;
  // The prompt followed directly by the typed name shows that the name was echoed; the password is
  // looked for below and must not be found.
  EXPECT_NE(typed.out.find("user: bob"), std::string::npos) << typed.out;
  EXPECT_NE(typed.out.find("group: STAFF"), std::string::npos) << typed.out;
  EXPECT_NE(typed.out.find("password: "), std::string::npos) << typed.out;
  EXPECT_EQ(typed.out.find(Password("bob")), std::string::npos) << typed.out;
  EXPECT_NE(typed.out.find("3"), std::string::npos) << typed.out;
  // A refused login is asked again.
  status =
      RunPythonFile(script, {"6", "bob", "STAFF", "Wr0ng-pw", "bob", "STAFF", Password("bob"), orval, "count", Table()},
                    home_, &typed.out, &err);
  // Six entries are two full logins: after the refusal user, group and password are all asked
  // again, and the second try ends with status 0.
  ASSERT_EQ(status, 0) << typed.out << err;
  EXPECT_NE(typed.out.find("the login was refused"), std::string::npos) << typed.out;
  EXPECT_EQ(typed.out.find("Wr0ng-pw"), std::string::npos) << typed.out;
}

// The write commands keep to the user's rights: a refused value or record writes nothing, and
// what was written reads back the same once the table is plain again.
TEST_F(ProtectionCommandsTest, WriteCommandsKeepToTheUsersRights) {
  Protect();
  // Only NAME is given, since bob may not write SALARY or NOTES; both stay empty in the new fourth
  // record.
  Ok(As("bob", {"append", Table(), "NAME=Dan"}));
  Ok(As("bob", {"update", Table(), "1", "NAME=Anna"}));
  Ok(As("ann", {"update", Table(), "3", "SALARY=42", "NOTES=hello"}));
  Ok(As("ann", {"delete", Table(), "2"}));
  struct Attempt {
    const char* user;
    std::vector<std::string> args;
    const char* says;
  };
  // bob (3) may insert and modify but not change SALARY or NOTES, nor delete; cid (7) only reads.
  for (const Attempt& a : std::vector<Attempt>{
           {"bob", {"append", Table(), "NAME=Eve", "SALARY=5"}, "SALARY"},
           {"bob", {"update", Table(), "1", "SALARY=7"}, "ErrNoFieldRight"},
           {"bob", {"update", Table(), "1", "NAME=Bert", "NOTES="}, "NOTES"},
           {"bob", {"recall", Table(), "2"}, "ErrNoTableRight"},
           {"cid", {"update", Table(), "1", "NAME=Carl"}, "ErrNoTableRight"},
           {"cid", {"append", Table(), "NAME=Carl"}, "ErrNoTableRight"},
       }) {
    // Each attempt runs against the same table in turn, so anything wrongly written would show in
    // the export at the end.
    OrvalRun r = As(a.user, a.args);
    EXPECT_EQ(r.status, 1) << ::testing::PrintToString(a.args) << " " << r.err;
    EXPECT_NE(r.err.find(a.says), std::string::npos) << r.err;
  }
  // The table is made plain first, so the export shows the stored values without a login or field
  // rights in the way.
  Ok(Run({"unprotect", Table()}, {Admin()}));
  OrvalRun r = Run({"export", Table(), "--csv", "-", "--deleted"});
  Ok(r);
  // Only the four permitted changes show: Anna, Bob still marked as deleted because the recall was
  // refused, Cid with 42 and hello, and Dan with empty fields. Bert is absent although bob may
  // change NAME, because NOTES= in the same command was refused and so the whole update was
  // dropped.
  EXPECT_EQ(r.out,
            "_deleted,NAME,SALARY,NOTES\r\nF,Anna,1200,quiet\r\nT,Bob,980,loud\r\nF,Cid,42,hello\r\nF,Dan,,\r\n");
}

}  // namespace
