// The field images other xBase programs write and read: a peer implementation writes a table
// that our converters read, and reads a table whose records our converters wrote. The peers
// (python3-dbf writing, python3-dbfread reading) run as separate programs on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "fields/field_convert.h"
#include "storage/dbf/dbf_format.h"
#include "test_env.h"
#include "test_table.h"

namespace {

// Trades table files with two outside DBF programs to check field images in both directions. In
// one test a script writes a file from text arguments, ReadRecords checks its header and cuts out
// the records, and ReadValue runs the fields through the get converters. In the other, WriteValue
// fills blank records through the put converters, WriteTable puts a header in front, and a second
// script prints what it finds. Both directions meet in one text form, with values parted by | and
// a blank as nothing between the bars. A TestTable supplies names, offsets and widths to both.
const std::string kPython = "/usr/bin/python3";

// The command goes through a shell, and the arguments hold |, ; and spaces. A quote inside is
// written as end, escaped quote, start again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

std::string PeerScript(const char* name) { return std::string(ORVAL_FIELD_PEERS) + "/" + name; }

// Runs a peer script; its standard output, or a failure of the test.
std::string RunPeer(const std::vector<std::string>& args) {
  std::string command = kPython;
  for (const std::string& a : args) {
    command.push_back(' ');
    command += Quoted(a);
  }
  // Error output joins the captured text, so a script's complaint appears in the failure message.
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // Closed only after reading to the end, so the script can write out everything; 0 means it
  // exited with 0.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

// Empty parts are kept: n separators give n + 1 parts, so |||||| is seven blanks, and a text
// ending in a newline has an empty last part.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// The letters a peer expects, spelled out apart from the driver's own map.
char LetterOf(uint16_t type) {
  switch (type) {
    case PhysCharacter: return 'C';
    case PhysNumeric: return 'N';
    case PhysFloat: return 'F';
    case PhysLogical: return 'L';
    case PhysDate: return 'D';
  }
  ADD_FAILURE() << "no letter for type " << type;
  return '?';
}

// The records of a level-3 DBF file, after checking that its fields are the table's.
std::vector<std::vector<uint8_t>> ReadRecords(const std::string& path, const TestTable& table) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const FieldLayout& layout = table.layout();
  const size_t headerLength = dbf::kHeaderSize + dbf::kDescriptorSize * layout.fieldCount + 1;
  std::vector<std::vector<uint8_t>> records;
  // Must come before the header reads below. A missing file also ends up here, as it reads as zero
  // bytes.
  if (bytes.size() < headerLength) {
    ADD_FAILURE() << path << " is too short";
    return records;
  }
  // EXPECT rather than ASSERT throughout, because a fatal assertion needs a function that returns
  // void.
  EXPECT_EQ(LoadLe16(bytes.data() + dbf::kHeaderLength), headerLength);
  EXPECT_EQ(LoadLe16(bytes.data() + dbf::kRecordLength), layout.recordLength);
  for (uint16_t k = 0; k < layout.fieldCount; ++k) {
    const uint8_t* d = bytes.data() + dbf::kHeaderSize + dbf::kDescriptorSize * k;
    const FieldDesc& f = layout.physical[k];
    EXPECT_STREQ(reinterpret_cast<const char*>(d + dbf::kFieldName), f.name);
    EXPECT_EQ(d[dbf::kFieldType], LetterOf(f.type)) << f.name;
    EXPECT_EQ(d[dbf::kFieldWidth], f.units1) << f.name;
    EXPECT_EQ(d[dbf::kFieldDecimals], f.units2) << f.name;
  }
  const uint32_t count = LoadLe32(bytes.data() + dbf::kRecordCount);
  // The size_t factor widens the product: a 32-bit count times the record length could wrap and
  // let a short file pass.
  if (bytes.size() < headerLength + size_t{count} * layout.recordLength) {
    ADD_FAILURE() << path << " holds fewer records than its header says";
    return records;
  }
  for (uint32_t r = 0; r < count; ++r) {
    const uint8_t* at = bytes.data() + headerLength + size_t{r} * layout.recordLength;
    records.emplace_back(at, at + layout.recordLength);
  }
  return records;
}

// A level-3 DBF file of the table's fields holding the given records.
void WriteTable(const std::string& path, const TestTable& table, const std::vector<std::vector<uint8_t>>& records) {
  const FieldLayout& layout = table.layout();
  const uint16_t headerLength = static_cast<uint16_t>(dbf::kHeaderSize + dbf::kDescriptorSize * layout.fieldCount + 1);
  std::vector<uint8_t> bytes(dbf::kHeaderSize, 0);
  bytes[dbf::kVersion] = dbf::kVersionPlain;
  // A fixed date, with the year counted from 1900, so the same records give the same bytes on each
  // run.
  bytes[dbf::kYear] = 94;
  bytes[dbf::kMonth] = 2;
  bytes[dbf::kDay] = 15;
  StoreLe32(bytes.data() + dbf::kRecordCount, static_cast<uint32_t>(records.size()));
  StoreLe16(bytes.data() + dbf::kHeaderLength, headerLength);
  StoreLe16(bytes.data() + dbf::kRecordLength, layout.recordLength);
  for (uint16_t k = 0; k < layout.fieldCount; ++k) {
    const FieldDesc& f = layout.physical[k];
    uint8_t d[dbf::kDescriptorSize] = {};
    std::memcpy(d + dbf::kFieldName, f.name, strnlen(f.name, dbf::kFieldNameSize - 1));
    d[dbf::kFieldType] = static_cast<uint8_t>(LetterOf(f.type));
    d[dbf::kFieldWidth] = static_cast<uint8_t>(f.units1);
    d[dbf::kFieldDecimals] = static_cast<uint8_t>(f.units2);
    bytes.insert(bytes.end(), d, d + sizeof d);
  }
  bytes.push_back(dbf::kDescriptorEnd);
  for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  // The end-of-file mark that DBF files carry after the last record.
  bytes.push_back(0x1A);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before a script opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A field's value as the peer scripts spell it: '' for blank, T or F, YYYYMMDD, numbers with up
// to 15 significant digits.
std::string ReadValue(const TestTable& table, uint16_t k, const std::vector<uint8_t>& record) {
  const FieldDesc& f = table.layout().physical[k - 1];
  const FieldConverter& conv = table.layout().functions[k - 1].logical;
  uint8_t value[256] = {};
  const Result r = conv.get(record.data() + f.offset, value, f.units1, f.units2);
  // Blank is reported through the result, so it has to be sorted out before value is looked at.
  if (r == ErrFieldBlank) return "";
  EXPECT_EQ(r, 0) << f.name;
  char text[64];
  switch (f.type) {
    case PhysCharacter: return reinterpret_cast<const char*>(value);
    case PhysLogical: {
      int16_t truth;
      std::memcpy(&truth, value, 2);
      return truth ? "T" : "F";
    }
    case PhysDate: {
      int32_t date;
      std::memcpy(&date, value, 4);
      uint16_t month = 0, day = 0;
      int32_t year = 0;
      EXPECT_EQ(EngineDecodeDate(date, &month, &day, &year), 0) << f.name;
      std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(year), month, day);
      return text;
    }
    default:
      // A numeric field yields two bytes or eight, depending on its shape; reading the wrong size
      // would give a meaningless number.
      if (IsIntegerNumeric(f)) {
        int16_t number;
        std::memcpy(&number, value, 2);
        return std::to_string(number);
      }
      double number;
      std::memcpy(&number, value, 8);
      // Fifteen digits are what a double holds reliably: 3.14 prints as 3.14, and the
      // fifteen-digit BIG value comes out whole.
      std::snprintf(text, sizeof text, "%.15g", number);
      return text;
  }
}

TEST(PeerFormats, WhatAPeerWritesReadsAsTheSameValues) {
  const TestTable table({{"NAME", PhysCharacter, 10},
                         {"QTY", PhysNumeric, 4},
                         {"PRICE", PhysNumeric, 8, 2},
                         {"RATE", PhysFloat, 12, 4},
                         {"BIG", PhysNumeric, 19},
                         {"OK", PhysLogical, 1},
                         {"DAY", PhysDate, 8}});
  // What the peer is given, and what we read from its bytes.
  const struct {
    const char* given;
    // Differs from given where the field cannot hold it: 3.14159 in N(8,2) is read as 3.14.
    const char* read;
  } kRows[] = {
      {"widget|12|3.14159|-0.5|123456789012345|T|19940215", "widget|12|3.14|-0.5|123456789012345|T|19940215"},
      {"two words|-999|-12.25|1234567.5|0|F|00010101", "two words|-999|-12.25|1234567.5|0|F|00010101"},
      // The peer stores an unknown logical as '?', which is not blank and reads as false.
      {"||||||", "|||||F|"},
  };
  testenv::TempDir dir;
  const std::string path = dir.File("peer.dbf");
  // The field list in these arguments must match the table above in order, width and decimals, or
  // ReadRecords fails.
  std::vector<std::string> args = {PeerScript("write_table.py"), path,
                                   "NAME C(10); QTY N(4,0); PRICE N(8,2); RATE F(12,4); BIG N(19,0); OK L; DAY D"};
  for (const auto& row : kRows) args.push_back(row.given);
  RunPeer(args);
  const auto records = ReadRecords(path, table);
  ASSERT_EQ(records.size(), std::size(kRows));
  for (size_t r = 0; r < records.size(); ++r) {
    const std::vector<std::string> want = Split(kRows[r].read, '|');
    for (uint16_t k = 1; k <= table.layout().fieldCount; ++k)
      EXPECT_EQ(ReadValue(table, k, records[r]), want[k - 1])
          << "record " << r + 1 << " field " << table.layout().physical[k - 1].name;
  }
}

// A value to write: null (the blank form) or a typed value, and what the peer reads back.
struct Cell {
  // number carries Number and Truth, text carries Text, and y, m and d carry Date; Null uses none
  // of them.
  enum Kind { Null, Text, Number, Truth, Date } kind;
  double number = 0;
  const char* text = "";
  uint16_t y = 0, m = 0, d = 0;
  // What the put converter should return; the peer still reads the field when this is an error.
  Result result = 0;
};
// Short builders for the rows below. V alone takes an expected result; the others expect 0.
Cell N() { return {Cell::Null}; }
Cell T(const char* t) { return {Cell::Text, 0, t}; }
Cell V(double v, Result r = 0) { return {Cell::Number, v, "", 0, 0, 0, r}; }
Cell B(bool v) { return {Cell::Truth, v ? 1.0 : 0.0}; }
Cell D(uint16_t y, uint16_t m, uint16_t d) { return {Cell::Date, 0, "", y, m, d}; }

Result WriteValue(const TestTable& table, uint16_t k, const Cell& cell, std::vector<uint8_t>& record) {
  const FieldDesc& f = table.layout().physical[k - 1];
  const FieldConverter& conv = table.layout().functions[k - 1].logical;
  uint8_t* field = record.data() + f.offset;
  switch (cell.kind) {
    case Cell::Null: return conv.put(nullptr, field, f.units1, f.units2);
    case Cell::Text: return conv.put(cell.text, field, f.units1, f.units2);
    case Cell::Truth: {
      const int16_t truth = cell.number != 0;
      return conv.put(&truth, field, f.units1, f.units2);
    }
    case Cell::Date: {
      // EngineEncodeDate takes month, day, year, which is not the order of Cell.
      const int32_t date = EngineEncodeDate(cell.m, cell.d, cell.y);
      EXPECT_NE(date, 0);
      return conv.put(&date, field, f.units1, f.units2);
    }
    case Cell::Number:
      if (IsIntegerNumeric(f)) {
        // Only whole values may be used for such a field, since the cast drops a fraction; the 0.4
        // in the rows goes to TINY, which takes doubles.
        const auto number = static_cast<int16_t>(cell.number);
        return conv.put(&number, field, f.units1, f.units2);
      }
      return conv.put(&cell.number, field, f.units1, f.units2);
  }
  return ErrInvalidParameter;
}

TEST(PeerFormats, WhatWeWriteAPeerReadsAsTheSameValues) {
  const TestTable table({{"NAME", PhysCharacter, 10},
                         {"QTY", PhysNumeric, 4},
                         {"PRICE", PhysNumeric, 8, 2},
                         {"BIG", PhysNumeric, 10},
                         {"TINY", PhysNumeric, 5},
                         {"RATE", PhysFloat, 12, 4},
                         {"OK", PhysLogical, 1},
                         {"DAY", PhysDate, 8}});
  // BIG is ten wide, so 1.5e20 is stored in exponent form; TINY, at five, has no room for that, is
  // filled with stars, and the peer reads those as blank. PRICE gives up decimals to fit:
  // 123456.789 becomes 123456.8. A name longer than ten characters is cut, and year 5 is padded to
  // 0005.
  const struct {
    Cell cells[8];
    const char* peerReads;
  } kRows[] = {
      {{T("widget"), V(12), V(3.14159), V(1.5e20), V(1.5e20, ErrValueDoesNotFit), V(-0.5), B(true), D(1994, 2, 15)},
       "widget|12|3.14|1.5e+20||-0.5|T|19940215"},
      {{T(" lead"), V(-999), V(123456.789), V(7654321), V(-9999), V(0), B(false), D(5, 1, 1)},
       " lead|-999|123456.8|7654321|-9999|0.0|F|00050101"},
      {{N(), N(), N(), N(), N(), N(), N(), N()}, "|||||||"},
      {{T("0123456789xyz"), V(1234), V(7654321.25), V(-1.5e15), V(0.4), V(1e-9), B(true), D(9999, 12, 31)},
       "0123456789|1234|7654321|-1500000000000000.0|0|1e-09|T|99991231"},
  };
  std::vector<std::vector<uint8_t>> records;
  for (const auto& row : kRows) {
    std::vector<uint8_t> record = table.BlankRecord();
    for (uint16_t k = 1; k <= 8; ++k)
      EXPECT_EQ(WriteValue(table, k, row.cells[k - 1], record), row.cells[k - 1].result)
          << row.peerReads << " field " << k;
    records.push_back(record);
  }
  testenv::TempDir dir;
  const std::string path = dir.File("ours.dbf");
  WriteTable(path, table, records);
  const std::vector<std::string> lines = Split(RunPeer({PeerScript("read_table.py"), path}), '\n');
  // Has to hold before lines is indexed; four records give five parts.
  ASSERT_EQ(lines.size(), std::size(kRows) + 1) << "one line per record and a final newline";
  for (size_t r = 0; r < std::size(kRows); ++r) EXPECT_EQ(lines[r], kRows[r].peerReads) << "record " << r + 1;
}

}  // namespace
