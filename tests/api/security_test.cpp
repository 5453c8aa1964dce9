// Protected tables through the public API: the security file and its users, protecting and
// unprotecting a table, and opening it with the engine's login or the Login callback.
#include "orval/security.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "api_fixture.h"
#include "dbf_writer.h"
#include "memo_table.h"
#include "orval/callbacks.h"

namespace {

using orval::Code;
using orval::FieldAccess;
using orval::FieldRight;
using orval::Secret;

// Creates a security file with three users beside a small staff table, protects the table, and
// checks what a login of a given level can read or change. The fixture leaves the administrator's
// handle open in file_; a test closes it before it opens the security file again. A login reaches
// the table through the engine, set beforehand or supplied by the Login callback, and the rights
// then show on the opened cursor. Lower level numbers carry more rights. Admin() builds its secret
// on the first call and shares it afterwards.
const Secret& Admin() {
  static const Secret admin("Adm1n-Pass");
  return admin;
}

class SecurityApiTest : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    DbfSpec s;
    s.fields = {{"NAME", 'C', 10}, {"SALARY", 'N', 8, 2}, {"NOTES", 'C', 20}};
    // The flag, NAME (10), SALARY (8), NOTES (20).
    s.records = {" Ann        1200.00likes tea", " Bob         980.50new this year"};
    WriteDbf(dir_.File("STAFF.DBF"), s);
    ASSERT_TRUE(orval::SecurityFile::Create(engine_.get(), Path(), Admin(), true, &file_).ok());
    // A user's password is the name followed by "-pw"; the tests build their logins from that
    // rule.
    for (const orval::User& u : Users()) ASSERT_TRUE(file_->AddUser(u, Secret(u.name + "-pw")).ok()) << u.name;
  }
  void TearDown() override {
    // The handle was made with engine_, so it is let go before the base fixture's teardown.
    file_.reset();
    ApiFixture::TearDown();
  }
  std::string Path() const { return orval::SecurityFile::PathIn(dir_.path()); }
  // The levels fall on different sides of the limits in Protection(): 1 may do everything, 4 may
  // change but not delete, and 8 lies beyond the read level of 7.
  static std::vector<orval::User> Users() {
    return {{0, "boss", "STAFF", "The Boss", 1}, {0, "clerk", "STAFF", "A Clerk", 4}, {0, "temp", "STAFF", "", 8}};
  }
  // SALARY: levels 1-2 read it, 1 changes it; NOTES: 1-5 read, 1-4 change. Records: read to 7.
  orval::TableProtection Protection() const {
    orval::TableProtection p;
    p.group = "STAFF";
    p.readLevel = 7;
    p.modifyLevel = 4;
    p.insertLevel = 4;
    p.deleteLevel = 1;
    for (uint16_t level = 1; level <= orval::kLevels; ++level) {
      // Levels count from 1 and the array from 0. The entries follow the field order NAME, SALARY,
      // NOTES; level 2 gets Full, ReadOnly, Full and level 5 gets Full, None, ReadOnly.
      auto& rights = p.fieldRights[level - 1];
      rights = {FieldRight::Full,
                level == 1   ? FieldRight::Full
                : level <= 2 ? FieldRight::ReadOnly
                             : FieldRight::None,
                level <= 4   ? FieldRight::Full
                : level <= 5 ? FieldRight::ReadOnly
                             : FieldRight::None};
    }
    return p;
  }
  // Hands the status back without checking it, since several tests expect the open to be refused.
  orval::Status OpenStaff() { return db_->OpenTable("STAFF.DBF", {}, &cursor_); }

  std::unique_ptr<orval::SecurityFile> file_;
};

TEST_F(SecurityApiTest, UsersAreListedCheckedChangedAndRemoved) {
  std::vector<orval::User> users;
  ASSERT_TRUE(file_->ListUsers(&users).ok());
  ASSERT_EQ(users.size(), 3u);
  // The users are listed in the order in which SetUp added them.
  EXPECT_EQ(users[0].name, "boss");
  EXPECT_EQ(users[0].fullName, "The Boss");
  EXPECT_EQ(users[1].level, 4);
  EXPECT_EQ(users[2].group, "STAFF");

  orval::User found;
  ASSERT_TRUE(file_->CheckUser("clerk", "STAFF", Secret("clerk-pw"), &found).ok());
  EXPECT_EQ(found.level, 4);
  // The administrator sees the stored password, and all of it must match.
  EXPECT_TRUE(file_->CheckUser("clerk", "STAFF", Secret("clerk-px"), &found).Is(Code::BadPassword));
  EXPECT_TRUE(file_->CheckUser("clerk", "STAFF", Secret("CLERK-PW"), &found).Is(Code::BadPassword));

  // The name and group together make a user: another level and password do not make this a new
  // one.
  EXPECT_TRUE(file_->AddUser({0, "clerk", "STAFF", "", 2}, Secret("x")).Is(Code::UserExists));
  EXPECT_TRUE(file_->AddUser({0, "toolongname", "STAFF", "", 2}, Secret("x")).Is(Code::InvalidParameter));
  // Levels end at 8, so 9 is the first one refused.
  EXPECT_TRUE(file_->AddUser({0, "x", "STAFF", "", 9}, Secret("x")).Is(Code::InvalidParameter));

  // The name and group pick the user; the full name, level and password are replaced.
  ASSERT_TRUE(file_->ChangeUser({0, "clerk", "STAFF", "Chief Clerk", 3}, Secret("fresh-pw")).ok());
  ASSERT_TRUE(file_->RemoveUser("temp", "STAFF").ok());
  // A user who is not there is reported with the same code as a wrong password.
  EXPECT_TRUE(file_->RemoveUser("temp", "STAFF").Is(Code::BadPassword));
  ASSERT_TRUE(file_->Close().ok());

  std::unique_ptr<orval::SecurityFile> user;
  // Opened without the administrator's password: this handle can check a user, but listing, adding
  // and protecting are refused below.
  ASSERT_TRUE(orval::SecurityFile::OpenForUser(engine_.get(), Path(), &user).ok());
  EXPECT_FALSE(user->administrator());
  ASSERT_TRUE(user->CheckUser("clerk", "STAFF", Secret("fresh-pw"), &found).ok());
  EXPECT_EQ(found.level, 3);
  EXPECT_EQ(found.fullName, "Chief Clerk");
  EXPECT_TRUE(user->CheckUser("clerk", "STAFF", Secret("clerk-pw"), &found).Is(Code::BadPassword));
  // Through this handle a removed user is told apart from a wrong password.
  EXPECT_TRUE(user->CheckUser("temp", "STAFF", Secret("temp-pw"), &found).Is(Code::RecordDeleted));
  EXPECT_TRUE(user->AddUser({0, "x", "STAFF", "", 1}, Secret("x")).Is(Code::NoTableRight));
  EXPECT_TRUE(user->ListUsers(&users).Is(Code::NoTableRight));
  EXPECT_TRUE(user->Protect(dir_.File("STAFF.DBF"), Protection()).Is(Code::NoTableRight));
}

TEST_F(SecurityApiTest, EveryLevelReadsWhatItMay) {
  ASSERT_TRUE(file_->Protect(dir_.File("STAFF.DBF"), Protection()).ok());
  ASSERT_TRUE(file_->Close().ok());
  // Rights expected from Protection(). The clerk at level 4 meets the modify level of 4 but not
  // the delete level of 1. The temp at level 8 may not read records, which closes the fields too,
  // even NAME, whose own right is Full.
  struct Case {
    const char* user;
    bool read, modify, remove;
    FieldAccess salary, notes;
  } cases[] = {
      {"boss", true, true, true, FieldAccess::Full, FieldAccess::Full},
      {"clerk", true, true, false, FieldAccess::None, FieldAccess::Full},
      {"temp", false, false, false, FieldAccess::None, FieldAccess::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // Each turn sets the next login before opening, and the cursor is dropped at the end, so the
    // rights seen belong to this user.
    ASSERT_TRUE(engine_->SetLogin(c.user, "STAFF", Secret(std::string(c.user) + "-pw")).ok());
    ASSERT_TRUE(OpenStaff().ok());
    const orval::TableProperties& p = cursor_->properties();
    EXPECT_TRUE(p.isProtected);
    EXPECT_EQ(p.rights.read, c.read);
    EXPECT_EQ(p.rights.modify, c.modify);
    EXPECT_EQ(p.rights.remove, c.remove);
    // fields() counts from 0, so 1 is SALARY and 2 is NOTES.
    EXPECT_EQ(cursor_->fields()[1].access, c.salary);
    EXPECT_EQ(cursor_->fields()[2].access, c.notes);
    // Movement succeeds even for a user who may not read; the values are what is held back.
    ASSERT_TRUE(cursor_->First().ok());
    orval::Value v;
    ASSERT_TRUE(cursor_->GetValue("NAME", &v).ok());
    EXPECT_EQ(v.text, c.read ? "Ann" : "");
    ASSERT_TRUE(cursor_->GetValue("SALARY", &v).ok());
    // A hidden field is no error: the call succeeds and the value comes back blank, with 0 as its
    // number.
    EXPECT_EQ(v.blank, c.salary == FieldAccess::None);
    EXPECT_DOUBLE_EQ(v.number, c.salary == FieldAccess::None ? 0.0 : 1200.0);
    std::string notes;
    ASSERT_TRUE(cursor_->GetText("NOTES", &notes).ok());
    EXPECT_EQ(notes, c.notes == FieldAccess::None ? "" : "likes tea");
    cursor_.reset();
  }
}

// Memo values of a protected table, written and read through the cipher by each level: NOTE
// is changed by levels 1-4, only read by 5, hidden above; records are read up to level 7.
TEST_F(SecurityApiTest, MemoValuesFollowEachLevelsRights) {
  // Levels 5 and 6 fill the gap between clerk and temp: one may read NOTE without changing it, the
  // other may read records but not this field.
  ASSERT_TRUE(file_->AddUser({0, "reader", "STAFF", "", 5}, Secret("reader-pw")).ok());
  ASSERT_TRUE(file_->AddUser({0, "guest", "STAFF", "", 6}, Secret("guest-pw")).ok());
  // The memo field is added before Protect, so the existing note has to come through the
  // protection as well.
  testenv::AddMemoField(dir_.File("STAFF.DBF"), dir_.File("STAFF.DBT"), {"first note", ""});
  orval::TableProtection p = Protection();
  // NOTE is the table's fourth field, so its right goes behind the three that Protection() fills
  // in.
  for (uint16_t level = 1; level <= orval::kLevels; ++level)
    p.fieldRights[level - 1].push_back(level <= 4   ? FieldRight::Full
                                       : level == 5 ? FieldRight::ReadOnly
                                                    : FieldRight::None);
  ASSERT_TRUE(file_->Protect(dir_.File("STAFF.DBF"), p).ok());
  ASSERT_TRUE(file_->Close().ok());
  // These strings must outlive the cases below, which keep only pointers to their text.
  const std::string boss(3000, 'B'), clerk = "clerk's note";

  struct Case {
    const char* user;
    uint32_t record;    // the record it writes
    const char* wrote;  // what it writes there
    bool written;       // the write goes through
    bool seesNote;
  } cases[] = {
      {"boss", 1, boss.c_str(), true, true},
      {"clerk", 2, clerk.c_str(), true, true},
      {"reader", 2, "not mine", false, true},
      {"guest", 1, "nor mine", false, false},
  };
  // Indexed by record number, with entry 0 unused. It carries over from user to user, so the clerk
  // must read what the boss wrote and the reader what both did.
  std::string expected[3] = {"", "first note", ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_TRUE(engine_->SetLogin(c.user, "STAFF", Secret(std::string(c.user) + "-pw")).ok());
    ASSERT_TRUE(OpenStaff().ok());
    ASSERT_TRUE(cursor_->GoTo(c.record).ok());
    const orval::Status s = cursor_->SetMemo("NOTE", c.wrote);
    EXPECT_EQ(s.ok(), c.written) << s.ToString();
    // A refused write leaves the expectation as it was, so the reads below also show that nothing
    // was stored.
    if (c.written) expected[c.record] = c.wrote;
    for (uint32_t record : {1u, 2u}) {
      ASSERT_TRUE(cursor_->GoTo(record).ok());
      orval::Value v;
      ASSERT_TRUE(cursor_->GetValue("NOTE", &v).ok());
      EXPECT_EQ(v.text, c.seesNote ? expected[record] : "") << record;
    }
    cursor_.reset();
  }
  // Read past the API, straight from the disk: neither the short note nor a run from the long one
  // may appear as plain text.
  std::ifstream in(dir_.File("STAFF.DBT"), std::ios::binary);
  const std::string dbt(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(dbt.find("clerk's"), std::string::npos) << "a memo value in the clear";
  EXPECT_EQ(dbt.find("BBBBBBBB"), std::string::npos) << "a memo value in the clear";

  std::unique_ptr<orval::SecurityFile> admin;
  ASSERT_TRUE(orval::SecurityFile::Open(engine_.get(), Path(), Admin(), &admin).ok());
  ASSERT_TRUE(admin->Unprotect(dir_.File("STAFF.DBF")).ok());
  // The engine's login is still the guest's, who could not see NOTE before; without protection
  // both values are readable.
  ASSERT_TRUE(OpenStaff().ok());
  for (uint32_t record : {1u, 2u}) {
    ASSERT_TRUE(cursor_->GoTo(record).ok());
    orval::Value v;
    ASSERT_TRUE(cursor_->GetValue("NOTE", &v).ok());
    EXPECT_EQ(v.text, expected[record]) << record;
  }
}

TEST_F(SecurityApiTest, TheLoginCallbackIsAskedWhenTheEngineHasNoLogin) {
  ASSERT_TRUE(file_->Protect(dir_.File("STAFF.DBF"), Protection()).ok());
  int asked = 0;
  uint16_t answer = orval::kAnswerFilledIn;
  orval::Login given{"clerk", "STAFF", "clerk-pw"};
  // The lambda holds the locals by reference, so changing given or answer below changes the next
  // reply without setting the callback again.
  engine_->SetCallback(orval::CallbackKind::Login, [&](orval::CallbackCall& call) -> uint16_t {
    ++asked;
    orval::Login blank;
    EXPECT_TRUE(orval::Login::Decode(call.data, &blank));
    // The call arrives with an empty login, and the reply is written into the same data.
    EXPECT_TRUE(blank.user.empty() && blank.password.empty());
    EXPECT_TRUE(given.Write(call.data));
    return answer;
  });
  ASSERT_TRUE(OpenStaff().ok());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cursor_->fields()[1].access, FieldAccess::None);
  cursor_.reset();

  // A wrong password: asked again, three times in all.
  engine_->ClearLogin();
  asked = 0;
  given.password = "nope";
  orval::Status s = OpenStaff();
  EXPECT_TRUE(s.Is(Code::BadPassword)) << s.ToString();
  EXPECT_EQ(asked, 3);
  // The error text must not repeat the password that was tried.
  EXPECT_EQ(s.ToString().find("nope"), std::string::npos);
  answer = orval::kAnswerCancel;
  EXPECT_TRUE(OpenStaff().Is(Code::LoginCancelled));

  // The engine's login wins over asking, and a refused one is asked about.
  engine_->SetCallback(orval::CallbackKind::Login, nullptr);
  // SetLogin takes the wrong password without complaint; it is refused when the table is opened,
  // and with no callback left nobody is asked.
  ASSERT_TRUE(engine_->SetLogin("boss", "STAFF", Secret("wrong")).ok());
  EXPECT_TRUE(OpenStaff().Is(Code::BadPassword));
  // A user name of 32 characters is turned down by SetLogin itself.
  EXPECT_TRUE(engine_->SetLogin(std::string(32, 'u'), "STAFF", Secret("x")).Is(Code::InvalidParameter));
}

TEST_F(SecurityApiTest, ProtectionIsReportedAndRemoved) {
  orval::TableProtection got;
  ASSERT_TRUE(file_->GetProtection(dir_.File("STAFF.DBF"), &got).ok());
  EXPECT_TRUE(got.group.empty());
  // An unprotected table reports no group and the highest level, 8, as its read level, with one
  // right for each of its three fields.
  EXPECT_EQ(got.readLevel, 8);
  ASSERT_EQ(got.fieldRights[0].size(), 3u);

  ASSERT_TRUE(file_->Protect(dir_.File("STAFF.DBF"), Protection()).ok());
  ASSERT_TRUE(file_->GetProtection(dir_.File("STAFF.DBF"), &got).ok());
  orval::TableProtection want = Protection();
  EXPECT_EQ(got.group, "STAFF");
  EXPECT_EQ(got.readLevel, 7);
  EXPECT_EQ(got.modifyLevel, 4);
  EXPECT_EQ(got.deleteLevel, 1);
  // The message adds 1 to print the level and not the array position.
  for (size_t k = 0; k < orval::kLevels; ++k) EXPECT_EQ(got.fieldRights[k], want.fieldRights[k]) << k + 1;

  // Without the administrator: with the engine's login only.
  ASSERT_TRUE(file_->Close().ok());
  std::unique_ptr<orval::SecurityFile> user;
  ASSERT_TRUE(orval::SecurityFile::OpenForUser(engine_.get(), Path(), &user).ok());
  EXPECT_TRUE(user->GetProtection(dir_.File("STAFF.DBF"), &got).Is(Code::BadPassword));
  ASSERT_TRUE(engine_->SetLogin("temp", "STAFF", Secret("temp-pw")).ok());
  // A valid login is enough to see the protection: temp has level 8 and may not read the records
  // themselves.
  ASSERT_TRUE(user->GetProtection(dir_.File("STAFF.DBF"), &got).ok());
  EXPECT_EQ(got.group, "STAFF");
  user.reset();

  ASSERT_TRUE(orval::SecurityFile::Open(engine_.get(), Path(), Admin(), &file_).ok());
  ASSERT_TRUE(file_->Unprotect(dir_.File("STAFF.DBF")).ok());
  // With no login left, the open below succeeds only because the table is no longer protected.
  engine_->ClearLogin();
  ASSERT_TRUE(OpenStaff().ok());
  EXPECT_FALSE(cursor_->properties().isProtected);
  EXPECT_TRUE(cursor_->properties().rights.read);
}

TEST_F(SecurityApiTest, WhatTheSecurityFileRefuses) {
  std::unique_ptr<orval::SecurityFile> second;
  // file_ still has the security file open as administrator, and a second such handle is refused
  // until it is closed.
  EXPECT_FALSE(orval::SecurityFile::Open(engine_.get(), Path(), Admin(), &second).ok());
  ASSERT_TRUE(file_->Close().ok());
  EXPECT_TRUE(file_->Close().Is(Code::InvalidState));
  // One character short of the real password.
  EXPECT_TRUE(orval::SecurityFile::Open(engine_.get(), Path(), Secret("Adm1n-Pas"), &second).Is(Code::BadPassword));
  orval::Status s = orval::SecurityFile::Open(engine_.get(), Path(), Secret("wrong-one"), &second);
  EXPECT_EQ(s.path(), Path());
  EXPECT_EQ(s.ToString().find("wrong-one"), std::string::npos);
  // Create does not replace a security file that is already there.
  EXPECT_FALSE(orval::SecurityFile::Create(engine_.get(), Path(), Admin(), true, &second).ok());
  ASSERT_TRUE(orval::SecurityFile::Open(engine_.get(), Path(), Admin(), &second).ok());
  // Protecting needs the table to itself.
  ASSERT_TRUE(OpenStaff().ok());
  EXPECT_TRUE(second->Protect(dir_.File("STAFF.DBF"), Protection()).Is(Code::TableShared));
  // With the table free again, the refusals below come from the protection values and not from
  // sharing.
  cursor_.reset();
  orval::TableProtection bad = Protection();
  bad.group = "TOOLONGGROUP";
  EXPECT_TRUE(second->Protect(dir_.File("STAFF.DBF"), bad).Is(Code::BadProtection));
  bad = Protection();
  // One above the highest level, 8.
  bad.readLevel = 9;
  EXPECT_TRUE(second->Protect(dir_.File("STAFF.DBF"), bad).Is(Code::BadProtection));
  // The engine closes a security file still open when it shuts down.
  ASSERT_TRUE(engine_->Shutdown().ok());
  // The handle object outlives the shutdown, but it is closed already, so Close answers as it does
  // for a second call.
  EXPECT_TRUE(second->Close().Is(Code::InvalidState));
}

TEST(Secret, OwnsItsTextAndForgetsIt) {
  Secret s("abc");
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.size(), 3u);
  Secret moved(std::move(s));
  // Reading s after the move is intended: a moved-from Secret is empty, and its c_str() still
  // gives an empty string.
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(moved.view(), "abc");
  moved.Assign("longer text");
  EXPECT_EQ(moved.view(), "longer text");
  moved.Clear();
  EXPECT_TRUE(moved.empty());
  char buffer[8] = "secret";
  // sizeof covers the whole array of 8, not just the six letters, and the loop checks all of it.
  orval::WipeBytes(buffer, sizeof buffer);
  for (char c : buffer) EXPECT_EQ(c, 0);
}

}  // namespace
