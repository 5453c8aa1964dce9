// Tables a long-running process has closed: the engine keeps their file objects parked for a
// quick reopen, yet another program may open them exclusively meanwhile, and what another
// program changed (records, fields, memo values, the file itself) is what the reopen reads.
#include <unistd.h>

#include <cstdio>

#include "api_fixture.h"
#include "child_program.h"
#include "dbf_writer.h"
#include "file_bytes.h"
#include "file_times.h"
#include "held_child.h"

namespace {

using orval::Code;

// The holder process: the public API in a program of its own, with the table open.
class Holder : public testenv::ChildProgram {
 public:
  Holder(const std::string& dir, const std::string& table, bool exclusive)
      : ChildProgram(Args(dir, table, exclusive)), answer_(ReadLine()) {}
  const std::string& started() const { return answer_; }

 private:
  static std::vector<std::string> Args(const std::string& dir, const std::string& table, bool exclusive) {
    std::vector<std::string> a{testenv::BuildDir() + "/bin/lock_holder", dir, table};
    if (exclusive) a.push_back("exclusive");
    return a;
  }
  std::string answer_;
};

DbfSpec Names(const std::vector<std::string>& names, const std::string& field = "NAME") {
  DbfSpec spec;
  spec.fields = {{field, 'C', 10}};
  for (const std::string& n : names) spec.records.push_back(" " + n);
  return spec;
}

class ParkedTablesTest : public ApiFixture<::testing::Test> {
 protected:
  std::string Path(const char* name = "T.DBF") const { return dir_.File(name); }
  // Writes the table, last written long ago.
  void Write(const DbfSpec& spec, const char* name = "T.DBF") {
    WriteDbf(Path(name), spec);
    ASSERT_TRUE(testenv::SetFileTimes(Path(name)));
  }
  Code OpenCode(const char* name = "T.DBF", bool exclusive = false) {
    cursor_.reset();
    return db_->OpenTable(name, orval::OpenOptions{false, exclusive}, &cursor_).code();
  }
  std::string Text(uint32_t record, const std::string& field) {
    std::string text;
    EXPECT_TRUE(cursor_->GoTo(record).ok());
    EXPECT_TRUE(cursor_->GetText(field, &text).ok()) << field;
    return text;
  }
  // Opens the table, reads record 1 and closes it: its file object is parked then.
  void OpenReadClose(const char* field = "NAME", bool exclusive = false) {
    ASSERT_EQ(OpenCode("T.DBF", exclusive), Code::Ok);
    Text(1, field);
    cursor_.reset();
  }
};

// The closed table's object holds no share lock: another process opens the table exclusively,
// and this one is refused while it does; once it closes the table (its object parked in turn),
// this process opens it again.
TEST_F(ParkedTablesTest, AnotherProcessOpensATableThisOneClosedExclusively) {
  Write(Names({"ANNA"}));
  OpenReadClose();
  Holder other(dir_.path(), "T.DBF", true);
  ASSERT_EQ(other.started(), "ready");
  EXPECT_EQ(OpenCode(), Code::InUse);
  EXPECT_EQ(OpenCode("T.DBF", true), Code::InUse);
  ASSERT_EQ(other.Ask("close"), "ok");
  ASSERT_EQ(OpenCode(), Code::Ok);
  EXPECT_EQ(Text(1, "NAME"), "ANNA");
  // Now this process holds it: the other's parked object cannot come back.
  EXPECT_EQ(other.Ask("open"), "err 0x2803");
  cursor_.reset();
  EXPECT_EQ(other.Ask("open"), "ok");
}

// A process that keeps running reads what another program wrote while its table was closed:
// new records under the same header, other fields, or no file at all.
TEST_F(ParkedTablesTest, ALongRunningProcessReadsWhatAnotherProgramWrote) {
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    Write(Names({"ANNA"}));
    Holder reader(dir_.path(), "T.DBF", exclusive);
    ASSERT_EQ(reader.started(), "ready");
    ASSERT_EQ(reader.Ask("text 1 NAME"), "ok ANNA");
    ASSERT_EQ(reader.Ask("close"), "ok");
    // The other program writes in a process of its own, keeping the file's times.
    testenv::HeldChild writer([&] {
      WriteDbf(Path(), Names({"BERT"}));
      return testenv::SetFileTimes(Path());
    });
    ASSERT_TRUE(writer.ready());
    writer.Stop();
    ASSERT_EQ(reader.Ask("open"), "ok");
    EXPECT_EQ(reader.Ask("text 1 NAME"), "ok BERT");
    ASSERT_EQ(reader.Ask("close"), "ok");
    WriteDbf(Path(), Names({"CARL", "DORA"}, "OTHER"));
    ASSERT_EQ(reader.Ask("open"), "ok");
    EXPECT_EQ(reader.Ask("text 2 OTHER"), "ok DORA");
    ASSERT_EQ(reader.Ask("close"), "ok");
    ASSERT_EQ(unlink(Path().c_str()), 0);
    EXPECT_EQ(reader.Ask("open"), "err 0x2728");
  }
}

// The same within one process: the table written over by other code of the process, with
// other fields, replaced, or deleted.
TEST_F(ParkedTablesTest, ATableChangedWhileClosedIsReadAsItIsNow) {
  Write(Names({"ANNA"}));
  OpenReadClose();
  Write(Names({"BERT"}));
  ASSERT_EQ(OpenCode(), Code::Ok);
  EXPECT_EQ(Text(1, "NAME"), "BERT");
  cursor_.reset();
  Write(Names({"CARL"}, "OTHER"));
  ASSERT_EQ(OpenCode(), Code::Ok);
  EXPECT_EQ(cursor_->FindField("NAME"), nullptr);
  EXPECT_EQ(Text(1, "OTHER"), "CARL");
  cursor_.reset();
  Write(Names({"DORA", "EMIL"}), "NEW.DBF");
  ASSERT_EQ(std::rename(Path("NEW.DBF").c_str(), Path().c_str()), 0);
  ASSERT_EQ(OpenCode(), Code::Ok);
  EXPECT_EQ(Text(2, "NAME"), "EMIL");
  cursor_.reset();
  ASSERT_EQ(unlink(Path().c_str()), 0);
  EXPECT_EQ(OpenCode(), Code::TableNotFound);
}

// The memo file is opened again with its table: a replaced one gives its own values, a missing
// one brings the memo question again, which cancelled fails the open.
TEST_F(ParkedTablesTest, TheMemoFileIsReadAsItIsNow) {
  for (const char* name : {"PEOPLE3.DBF", "PEOPLE3.DBT"}) {
    testenv::WriteFileBytes(Path(name), testenv::ReadFileBytes(testenv::FixturesDir() + "/dbf/" + name));
    ASSERT_TRUE(testenv::SetFileTimes(Path(name)));
  }
  ASSERT_EQ(OpenCode("PEOPLE3.DBF", true), Code::Ok);
  EXPECT_EQ(Text(1, "NOTE"), "note 0");
  cursor_.reset();
  std::vector<uint8_t> memo = testenv::ReadFileBytes(Path("PEOPLE3.DBT"));
  ASSERT_GE(memo.size(), 0x206u);
  std::copy_n("memo 9", 6, memo.begin() + 0x200);
  testenv::WriteFileBytes(Path("NEW.DBT"), memo);
  ASSERT_EQ(std::rename(Path("NEW.DBT").c_str(), Path("PEOPLE3.DBT").c_str()), 0);
  ASSERT_EQ(OpenCode("PEOPLE3.DBF", true), Code::Ok);
  EXPECT_EQ(Text(1, "NOTE"), "memo 9");
  cursor_.reset();
  ASSERT_EQ(unlink(Path("PEOPLE3.DBT").c_str()), 0);
  int asked = 0;
  engine_->SetCallback(orval::CallbackKind::InputRequest, [&asked](orval::CallbackCall&) -> uint16_t {
    ++asked;
    return orval::kAnswerCancel;
  });
  EXPECT_EQ(OpenCode("PEOPLE3.DBF", true), Code::MemoFileMissing);
  EXPECT_EQ(asked, 1);
}

}  // namespace
