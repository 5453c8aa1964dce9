// Values written through a cursor into the three memo forms, read back byte for byte by
// python3-dbfread and python3-dbf (memo_peer.py; python3-dbf does not read level-4 tables, and
// python3-dbfread's level-4 lengths are 8 bytes too long, a known difference of its own). Each
// record first gets a draft value of another length, so that the final values are written over
// old ones: in the old blocks, in freed ones, or at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "abi/byte_order.h"
#include "cursor_fixture.h"
#include "memo_test_files.h"
#include "run_orval.h"

namespace memo_peer_test {
namespace {

using cursortest::Bytes;

struct PeerForm {
  const char* name;  // dbt3, dbt4, fpt as memo_peer.py names them
};

void PrintTo(const PeerForm& f, std::ostream* os) { *os << f.name; }

constexpr uint16_t kNote = 2, kPicture = 3, kRaw = 4;
constexpr uint32_t kRecords = 6;

class MemoPeerTest : public cursortest::CursorTest, public ::testing::WithParamInterface<PeerForm> {
 protected:
  std::string form() const { return GetParam().name; }

  int Python(const std::vector<std::string>& args, std::string* err) {
    std::string out;
    return RunPythonFile(ORVAL_MEMO_PEER, args, dir_, &out, err);
  }

  // The empty table and the length at which a value ends exactly on a block boundary.
  void MakeTable(uint32_t* boundary) {
    if (form() == "dbt3") {
      WriteTable("PEER.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, kRecords, 0, 3);
      ASSERT_EQ(CreateDbt3File(Path("PEER.DBT").c_str()), 0);
      *boundary = 510;
    } else if (form() == "dbt4") {
      WriteTable("PEER.DBF",
                 {{"NAME", PhysCharacter, 10, 0, 0},
                  {"NOTE", PhysMemo, 10, 0, 0},
                  {"PIC", PhysOle, 10, 0, 0},
                  {"RAW", PhysBinary, 10, 0, 0}},
                 kRecords, 0, 5);
      ASSERT_EQ(CreateDbt4File(Path("PEER.DBT").c_str(), "PEER", 512, 0), 0);
      *boundary = 504;
    } else {
      std::string err;
      ASSERT_EQ(Python({"make-fpt", Path("PEER.DBF"), std::to_string(kRecords)}, &err), 0) << err;
      const Bytes fpt = ReadFile("PEER.FPT");
      ASSERT_GE(fpt.size(), 8u);
      *boundary = (fpt[6] << 8 | fpt[7]) - 8u;
    }
  }

  // Text for memo fields; any byte but 0x1F for OLE and binary ones.
  static std::string Value(uint16_t field, size_t length, uint32_t seed) {
    std::string v = memotest::AllBytes(length, seed);
    for (size_t i = 0; i < v.size(); ++i) {
      if (field == kNote)
        v[i] = static_cast<char>(i % 61 == 60 ? '\n' : ' ' + static_cast<uint8_t>(v[i]) % 95);
      else if (v[i] == 0x1F)
        v[i] = 0x20;
    }
    return v;
  }

  void WriteValue(TableCursor* c, uint32_t n, uint16_t field, const std::string& value) {
    uint16_t size = 0;
    ASSERT_EQ(c->ops->GetRecordSize(c, &size), 0);
    Bytes record(size);
    ASSERT_EQ(c->ops->GetRecordAt(c, &n, 0, record.data(), nullptr), 0);
    ASSERT_EQ(c->ops->OpenBlob(c, record.data(), field, 0), 0);
    ASSERT_EQ(c->ops->TruncateBlob(c, record.data(), field, 0), 0);
    ASSERT_EQ(c->ops->PutBlob(c, record.data(), field, 0, static_cast<uint32_t>(value.size()), value.data()), 0);
    ASSERT_EQ(c->ops->ModifyRecord(c, n, record.data(), 0, 0), 0) << "record " << n;
    ASSERT_EQ(c->ops->FreeBlob(c, record.data(), field), 0);
  }
};

TEST_P(MemoPeerTest, PeersReadTheValuesWeWrote) {
  uint32_t boundary = 0;
  MakeTable(&boundary);
  const size_t finals[kRecords] = {511, 512, 513, 65536, 0, boundary};
  const size_t drafts[kRecords] = {700, 100, 3000, 10, 2000, 1};
  std::vector<uint16_t> fields = {kNote};
  if (form() == "dbt4") fields = {kNote, kPicture, kRaw};
  TableCursor* c = OpenOk("PEER.DBF");
  std::ofstream expected(Path("expected.txt"));
  const char* names[] = {"", "", "NOTE", "PIC", "RAW"};
  for (uint16_t field : fields) {
    for (uint32_t n = 1; n <= kRecords; ++n) WriteValue(c, n, field, Value(field, drafts[n - 1], n + 100));
    for (uint32_t n = 1; n <= kRecords; ++n) {
      const std::string v = Value(field, finals[n - 1], n);
      WriteValue(c, n, field, v);
      expected << n << ' ' << names[field] << ' ';
      for (unsigned char ch : v) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", ch);
        expected << hex;
      }
      expected << '\n';
    }
  }
  expected.close();
  ASSERT_EQ(Close(c), 0);
  std::string err;
  const int status = Python({"check", Path("PEER.DBF"), Path("expected.txt"), form()}, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << err;
}

INSTANTIATE_TEST_SUITE_P(Forms, MemoPeerTest, ::testing::Values(PeerForm{"dbt3"}, PeerForm{"dbt4"}, PeerForm{"fpt"}),
                         [](const ::testing::TestParamInfo<PeerForm>& info) { return std::string(info.param.name); });

using PeerCheckTest = cursortest::CursorTest;

// The check itself must see a difference: one byte changed in a value fails it.
TEST_F(PeerCheckTest, FindsAChangedByte) {
  WriteTable("PEER.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, 1, 0, 3);
  std::vector<uint32_t> blocks;
  memotest::WriteFile(Path("PEER.DBT"), memotest::Dbt3File({"written value"}, &blocks));
  PutRecord("PEER.DBF", 1, " first     " + memotest::Reference(blocks[0]));
  std::ofstream(Path("expected.txt")) << "1 NOTE 7772697474656e2076616c7566\n";  // "written valuf"
  std::string out, err;
  EXPECT_EQ(RunPythonFile(ORVAL_MEMO_PEER, {"check", Path("PEER.DBF"), Path("expected.txt"), "dbt3"}, dir_, &out, &err),
            1)
      << err;
  EXPECT_NE(err.find("record 1 NOTE"), std::string::npos) << err;
}

}  // namespace
}  // namespace memo_peer_test
