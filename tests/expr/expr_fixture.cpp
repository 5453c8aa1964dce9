/*
 * Gives each expression test an open language driver and a filled field-name table, and compiles
 * texts against both. The driver must be opened first, because filling the table uses it. Program
 * and Error compile into the same buffer_, so it serves one program at a time.
 */
#include "expr_fixture.h"

#include <cstring>

#include "expr_disassembler.h"
#include "lgx01.h"

void ExprTest::SetUp() {
  ASSERT_EQ(Lgx01Open("VL437US0", &ld_), 0);
  // The last argument is the field's offset in the record: NAME starts at 1 and is 20 wide, so
  // AMOUNT starts at 21.
  fields_ = {
      RecordField("NAME", 0x201, 20, 0, 1),   RecordField("AMOUNT", 0x202, 10, 2, 21),
      RecordField("QTY", 0x202, 5, 0, 31),    RecordField("_VELLOLOCK", 0x207, 24, 0, 36),
      RecordField("BIRTH", 0x205, 8, 0, 60),  RecordField("PAID", 0x204, 1, 0, 68),
      RecordField("NOTES", 0x203, 10, 0, 69), RecordField("DATE", 0x201, 8, 0, 79),
      RecordField("RECN", 0x202, 4, 0, 87),   RecordField("RATE", 0x206, 12, 4, 91),
      RecordField("A", 0x204, 1, 0, 103),     RecordField("B", 0x204, 1, 0, 104),
      RecordField("C", 0x204, 1, 0, 105),     RecordField("X", 0x202, 4, 0, 106),
      RecordField("Y", 0x202, 4, 0, 110),     RecordField("Z", 0x202, 4, 0, 114),
  };
  // The table is given a pointer into slots_, so the vector must have its final size before this
  // and not be resized afterwards.
  slots_.resize(fields_.size());
  FieldNameTableInit(&table_, slots_.data(), static_cast<uint16_t>(slots_.size()));
  ASSERT_EQ(FieldNameTableFill(&table_, fields_.data(), static_cast<uint16_t>(fields_.size()), ld_), ExprOk);
}

void ExprTest::TearDown() { Lgx01Close(ld_); }

std::string ExprTest::Program(const std::string& text) {
  const ExprError e = CompileExpression(text.c_str(), Env(), &buffer_);
  if (e != ExprOk) return "error " + std::to_string(e);
  const Disassembly d = Disassemble(buffer_, &table_);
  EXPECT_TRUE(d.wellFormed) << d.text;
  return d.text;
}

ExprError ExprTest::Error(const std::string& text) { return CompileExpression(text.c_str(), Env(), &buffer_); }
