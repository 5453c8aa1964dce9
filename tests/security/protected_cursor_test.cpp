// The rights of a protected table's cursors, for users of each level: the table rights, the
// field rights in the descriptors, records read with hidden fields blank, changes that leave
// read-only fields alone, and cursors of different users on one file.
#include <cstring>

#include "abi/cursor_props.h"
#include "abi/engine_database.h"
#include "cursor/cursor_slots.h"
#include "cursor/navigation.h"
#include "cursor/record_modify.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "protection/table_protection.h"
#include "security/security_internal.h"
#include "security_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace sectest::protected_cursor_test {
namespace {

// The engine gets the address of base, and Expand casts it back to the whole Database to reach
// dir, so base has to stay the first member.
struct Database {
  EngineDatabase base;
  std::string dir;
  static Result Expand(EngineDatabase* db, const char* name, char* out) {
    std::string path = reinterpret_cast<Database*>(db)->dir + "/" + name;
    // The count takes in the terminating zero. No size comes with out, so the caller's buffer must
    // hold the whole path.
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
  }
};

constexpr uint16_t kFields = 3;

// What a user of a level may do with the table protected below.
struct LevelCase {
  const char* user;
  const char* password;
  uint16_t level;
  uint16_t tableRights;  // kTableRight... bits
  // In field order NAME, CITY, AMOUNT; index 0 is the field that SetUp numbers 1.
  uint16_t fieldRights[kFields];
};

// A level holds a right when its number is not above the limit set in SetUp. Carl at 3 may read
// (limit 6), modify and insert (3), but not delete (1); CITY is readable to 3 and changeable at 1,
// so he gets it read-only. Eve at 8 has no table right, yet NAME, readable to 8, is still listed
// as read-only: field rights are reported apart from table rights.
const LevelCase kLevels[] = {
    {"alice", "apple-pie", 1, kAllTableRights, {kFieldRightFull, kFieldRightFull, kFieldRightFull}},
    {"carl",
     "cold-tea",
     3,
     kTableRightRead | kTableRightModify | kTableRightInsert,
     {kFieldRightFull, kFieldRightReadOnly, kFieldRightNone}},
    {"dora", "dark-sea", 6, kTableRightRead, {kFieldRightReadOnly, kFieldRightNone, kFieldRightNone}},
    {"eve", "east-wind", 8, 0, {kFieldRightReadOnly, kFieldRightNone, kFieldRightNone}},
};

class ProtectedCursorTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    std::vector<NewUser> users;
    for (const LevelCase& c : kLevels) users.push_back({c.user, "SALES", c.password, c.level});
    // Hank has level 1 but belongs to another group, so a refusal cannot be put down to his level.
    users.push_back({"hank", "HR", "hat", 1});
    MakeSecurityFile(users);
    WriteFile("T.DBF", MakeTable(PeopleFields(), 3));
    // Reading to level 6, changing and adding to 3, deleting at 1. NAME: everyone reads it,
    // 1-3 change it; CITY: 1-3 read it, 1 changes it; AMOUNT: level 1 only.
    TestProtection p("SALES", kFields);
    p.SetLevels(6, 3, 3, 1);
    p.SetField(1, 8, 3);
    p.SetField(2, 3, 1);
    p.SetField(3, 1, 1);
    void* object = nullptr;
    // ProtectTable needs the security file opened with the administrator's password. It is closed
    // again below before a user opens the table.
    ASSERT_EQ(OpenSecurityFileSlot(nullptr, SecurityPath().c_str(), kAdmin, &object), 0);
    auto* admin = static_cast<SecurityFile*>(object);
    ASSERT_EQ(admin->ops->ProtectTable(admin, Path("T.DBF").c_str(), &p.record), 0);
    admin->ops->Close(admin);
    // dbOps_ is zeroed and gets just ExpandName, so an open that needed another database service
    // would find no function there.
    db_.base.ops = &dbOps_;
    dbOps_.ExpandName = Database::Expand;
    db_.dir = dir_.path();
  }
  void TearDown() override {
    // A test that closes a cursor itself has to take it out of cursors_, or it would be closed a
    // second time here.
    for (TableCursor* c : cursors_) CloseCursor(c);
    SecurityTest::TearDown();
  }
  // The open logs in with the credentials put into the context here. The next call replaces them,
  // so a cursor has to carry the rights it got when it was opened. Only a successful open is kept
  // for TearDown.
  Result Open(const char* user, const char* password, TableCursor** c, const char* group = "SALES") {
    SetCredentials(user, group, password);
    Result r = OpenTableCursor(&db_, 0, "T.DBF", nullptr, 0, 0, 0, 0, c);
    if (r == 0) cursors_.push_back(*c);
    return r;
  }
  std::string FirstRecord(TableCursor* c) {
    // The question marks show up bytes the read leaves unset, since the tests expect letters or
    // blanks.
    std::string buffer(c->file->recordLength, '?');
    EXPECT_EQ(c->ops->SetToBegin(c), 0);
    EXPECT_EQ(GetNextRecord(c, 0, reinterpret_cast<uint8_t*>(buffer.data()), nullptr), 0);
    return buffer;
  }
  // Deciphers record n straight from the disk file with the group's key, past the rights of any
  // cursor. Both lengths lie in the plain first 16 bytes of the header, so they can be read first.
  // With a 129-byte header and 32-byte records, record 2 starts at 129 + 32 = 161.
  std::string Stored(uint32_t n) {
    Bytes file = ReadFile("T.DBF");
    uint8_t key[8];
    cipher::GroupKey("SALES", kAdmin, key);
    const uint16_t headerLength = LoadLe16(file.data() + dbf::kHeaderLength);
    const uint16_t length = LoadLe16(file.data() + dbf::kRecordLength);
    std::string r(file.begin() + headerLength + (n - 1) * length, file.begin() + headerLength + n * length);
    cipher::Decipher(reinterpret_cast<uint8_t*>(r.data()), length, key);
    return r;
  }

  Database db_{};
  EngineDatabaseOps dbOps_{};
  std::vector<TableCursor*> cursors_;
};

TEST_F(ProtectedCursorTest, EachLevelGetsItsRights) {
  for (const LevelCase& c : kLevels) {
    SCOPED_TRACE(c.user);
    TableCursor* cursor = nullptr;
    ASSERT_EQ(Open(c.user, c.password, &cursor), 0);
    CursorProps props{};
    ASSERT_EQ(cursor->ops->GetCursorProps(cursor, &props), 0);
    EXPECT_EQ(props.isProtected, 1);
    EXPECT_EQ(props.tableRights, c.tableRights);
    FieldDesc descs[kFields];
    ASSERT_EQ(cursor->ops->GetFieldDescs(cursor, descs), 0);
    for (uint16_t i = 0; i < kFields; ++i) EXPECT_EQ(descs[i].rights, c.fieldRights[i]) << i + 1;
    // Every right granted: the cursor works as on a plain table.
    EXPECT_EQ(cursor->translation.rights == nullptr, c.level == 1);

    // Byte 0 is the deletion mark, then come NAME at 1..10, CITY at 11..22 and AMOUNT at 23..28;
    // the cipher's padding follows.
    std::string r = FirstRecord(cursor);
    const std::string names(10, 'a'), cities(12, 'a'), amounts(6, 'a');
    // Without the table's read right the read still returns 0, but the whole record comes back
    // blank.
    if (!(c.tableRights & kTableRightRead)) {
      EXPECT_EQ(r, std::string(r.size(), ' '));
    } else {
      EXPECT_EQ(r.substr(1, 10), c.fieldRights[0] == kFieldRightNone ? std::string(10, ' ') : names);
      EXPECT_EQ(r.substr(11, 12), c.fieldRights[1] == kFieldRightNone ? std::string(12, ' ') : cities);
      EXPECT_EQ(r.substr(23, 6), c.fieldRights[2] == kFieldRightNone ? std::string(6, ' ') : amounts);
    }
    // A field the user may not see reads blank however its bytes read.
    const std::string first = Stored(1);
    const Bytes stored(first.begin(), first.end());
    // 9 is neither answer, so a call that leaves blank unset fails the check below.
    uint16_t blank = 9;
    double value = 0;
    ASSERT_EQ(CursorGetField(cursor, 3, stored.data(), &value, &blank), 0);
    EXPECT_EQ(blank, c.fieldRights[2] == kFieldRightNone ? 1 : 0);
    CloseCursor(cursor);
    cursors_.pop_back();
  }
}

TEST_F(ProtectedCursorTest, ChangesTouchOnlyTheFieldsTheUserMayChange) {
  for (const LevelCase& c : kLevels) {
    SCOPED_TRACE(c.user);
    // Read again for each user, because alice's change to record 2 stays in the table for those
    // after her.
    const std::string before = Stored(2);
    TableCursor* cursor = nullptr;
    ASSERT_EQ(Open(c.user, c.password, &cursor), 0);
    std::string changed = std::string(" ") + std::string(10, 'N') + std::string(12, 'C') + "   123";
    // The 29 bytes of mark and fields are filled up with blanks to the enciphered record length,
    // 32.
    changed.resize(cursor->file->recordLength, ' ');
    Result r = CursorModifyRecord(cursor, 2, reinterpret_cast<const uint8_t*>(changed.data()), 0, 1);
    CloseCursor(cursor);
    cursors_.pop_back();
    const std::string after = Stored(2);
    // A missing modify right refuses the whole change. A missing field right does not: the call
    // returns 0 and that field is expected to keep its old bytes.
    if (!(c.tableRights & kTableRightModify)) {
      EXPECT_EQ(r, ErrNoTableRight);
      EXPECT_EQ(after, before);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(after.substr(1, 10), c.fieldRights[0] == kFieldRightFull ? changed.substr(1, 10) : before.substr(1, 10));
    EXPECT_EQ(after.substr(11, 12),
              c.fieldRights[1] == kFieldRightFull ? changed.substr(11, 12) : before.substr(11, 12));
    EXPECT_EQ(after.substr(23, 6), c.fieldRights[2] == kFieldRightFull ? changed.substr(23, 6) : before.substr(23, 6));
  }
}

TEST_F(ProtectedCursorTest, CursorsOfDifferentUsersKeepTheirOwnRights) {
  TableCursor* dora = nullptr;
  ASSERT_EQ(Open("dora", "dark-sea", &dora), 0);
  TableCursor* alice = nullptr;
  ASSERT_EQ(Open("alice", "apple-pie", &alice), 0);
  // Both cursors sit on one file object, so the rights must belong to the cursor: alice's later
  // open may not widen what dora sees.
  ASSERT_EQ(alice->file, dora->file);
  FieldDesc descs[kFields];
  ASSERT_EQ(dora->ops->GetFieldDescs(dora, descs), 0);
  EXPECT_EQ(descs[1].rights, kFieldRightNone);
  ASSERT_EQ(alice->ops->GetFieldDescs(alice, descs), 0);
  EXPECT_EQ(descs[1].rights, kFieldRightFull);
  EXPECT_EQ(FirstRecord(dora).substr(11, 12), std::string(12, ' '));
  EXPECT_EQ(FirstRecord(alice).substr(11, 12), std::string(12, 'a'));

  // A clone keeps its source's rights, in a copy of its own.
  TableCursor* clone = nullptr;
  ASSERT_EQ(dora->ops->CloneCursor(dora, 0, &clone), 0);
  cursors_.push_back(clone);
  // cursors_ keeps the order of opening, so TearDown closes dora before her clone, which must not
  // depend on her descriptors.
  EXPECT_NE(clone->ownDescs, dora->ownDescs);
  ASSERT_EQ(clone->ops->GetFieldDescs(clone, descs), 0);
  EXPECT_EQ(descs[0].rights, kFieldRightReadOnly);
  EXPECT_EQ(descs[1].rights, kFieldRightNone);
  EXPECT_EQ(FirstRecord(clone).substr(11, 12), std::string(12, ' '));
}

TEST_F(ProtectedCursorTest, TheLoginMustBeTheTablesGroupsAndTheUsersLevelReal) {
  TableCursor* c = nullptr;
  EXPECT_EQ(Open("carl", "wrong", &c), ErrBadPassword);
  // A real user of another group.
  EXPECT_EQ(Open("hank", "hat", &c, "HR"), ErrBadPassword);
  // The table opened by one user: another's wrong login still gets nowhere.
  TableCursor* alice = nullptr;
  ASSERT_EQ(Open("alice", "apple-pie", &alice), 0);
  EXPECT_EQ(Open("hank", "hat", &c, "HR"), ErrBadPassword);
  EXPECT_EQ(Open("carl", "cold-te", &c), ErrBadPassword);

  // An entry whose level byte holds no level is no one's.
  SecurityFile* admin = OpenAdmin();
  ASSERT_NE(admin, nullptr);
  security::Entry e;
  ASSERT_TRUE(security::ReadEntry(admin, 3, nullptr, &e));  // carl: the marker, alice, carl
  // Names are stored blank-padded to 8 bytes. The check stops the test if a change to kLevels
  // moves carl to another entry.
  ASSERT_EQ(std::memcmp(e.bytes + security::kEntryUserName, "carl    ", 8), 0);
  e.bytes[security::kEntryLevel] = 0;
  ASSERT_EQ(security::WriteEntry(admin, e), 0);
  ASSERT_EQ(Close(admin), 0);
  // The password is the right one here, so the zeroed level alone has to cause the refusal.
  EXPECT_EQ(Open("carl", "cold-tea", &c), ErrBadPassword);
}

}  // namespace
}  // namespace sectest::protected_cursor_test
