// The capability descriptors as the Engine decodes them from the driver's dispatch slots.
#include <gtest/gtest.h>

#include "code_printer.h"
#include "orval/engine.h"

namespace {

// Checks what the driver says of itself once the Engine has decoded it: names, extensions, table
// types with their limits and field types, and index types. Types are asked for by numbers that
// start at 1, while the lists in Capabilities are indexed from 0. Each CapabilitiesTest starts its
// own Engine, and a request for a type that is not offered brings back the driver's own error
// code.
class CapabilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(orval::Engine::Start({}, &engine_).ok()); }
  std::unique_ptr<orval::Engine> engine_;
};

// Reduces a list to its names, so that one comparison checks both the members and their order.
std::vector<std::string> Names(const std::vector<orval::FieldType>& types) {
  std::vector<std::string> names;
  for (const auto& t : types) names.push_back(t.name);
  return names;
}

TEST_F(CapabilitiesTest, EveryTypeWithItsLimits) {
  orval::Capabilities c;
  ASSERT_TRUE(engine_->GetCapabilities(&c).ok());
  EXPECT_EQ(c.driver.name, "VELLO");
  EXPECT_EQ(c.driver.description, "Vello driver");
  EXPECT_EQ(c.driver.databaseType, "STANDARD");
  EXPECT_EQ(c.extensions.data, "DBF");
  EXPECT_EQ(c.extensions.index, "MDX");
  EXPECT_EQ(c.extensions.memo, "DBT");

  // An assert, because the loop below indexes three entries.
  ASSERT_EQ(c.tableTypes.size(), 3u);
  struct Limits {
    const char* name;
    uint16_t level, record, fields;
    size_t fieldTypes;
  } expected[] = {{"Vello5", 5, 32767, 1024, 9}, {"Vello4", 4, 4000, 255, 7}, {"Vello3", 3, 4000, 128, 5}};
  for (size_t i = 0; i < 3; ++i) {
    const orval::TableType& t = c.tableTypes[i];
    // Vello5 at index 0 is type 1, the number GetFieldType and GetTableType take.
    EXPECT_EQ(t.number, i + 1);
    EXPECT_EQ(t.name, expected[i].name);
    EXPECT_EQ(t.tableLevel, expected[i].level);
    EXPECT_EQ(t.maxRecordLength, expected[i].record);
    EXPECT_EQ(t.maxFields, expected[i].fields);
    EXPECT_EQ(t.maxFieldNameLength, 10);
    EXPECT_EQ(t.fieldTypes.size(), expected[i].fieldTypes) << t.name;
  }
  EXPECT_EQ(Names(c.tableTypes[2].fieldTypes),
            (std::vector<std::string>{"CHARACTER", "NUMERIC", "MEMO", "LOGICAL", "DATE"}));
  EXPECT_EQ(c.tableTypes[2].fieldTypes[2].description, "Text Memo");
  EXPECT_EQ(c.tableTypes[0].fieldTypes[8].name, "BINARY");

  ASSERT_EQ(c.indexTypes.size(), 2u);
  EXPECT_EQ(c.indexTypes[0].name, "NDX");
  EXPECT_EQ(c.indexTypes[0].extension, "NDX");
  EXPECT_FALSE(c.indexTypes[0].maintained);
  EXPECT_EQ(c.indexTypes[1].name, "MDXTAG");
  EXPECT_EQ(c.indexTypes[1].extension, "MDX");
  EXPECT_TRUE(c.indexTypes[1].maintained);
  EXPECT_EQ(c.indexTypes[1].method, "BTREE");
}

TEST_F(CapabilitiesTest, FieldTypeDetails) {
  orval::FieldType f;
  ASSERT_TRUE(engine_->GetFieldType(1, 1, &f).ok());
  EXPECT_EQ(f.physicalType, 0x201);
  EXPECT_EQ(orval::LogicalTypeName(f.logicalType, f.logicalSubtype), "text");
  EXPECT_EQ(f.minWidth, 1);
  EXPECT_EQ(f.maxWidth, 254);
  ASSERT_TRUE(engine_->GetFieldType(1, 8, &f).ok());
  EXPECT_EQ(orval::LogicalTypeName(f.logicalType, f.logicalSubtype), "ole");
  // Not offered for that table type, or no such type: the driver's code comes back.
  EXPECT_EQ(engine_->GetFieldType(3, 6, &f).name(), "ErrInvalidType");
  EXPECT_EQ(engine_->GetFieldType(1, 10, &f).name(), "ErrInvalidType");
  orval::TableType t;
  EXPECT_EQ(engine_->GetTableType(4, &t).name(), "ErrInvalidType");
  orval::IndexType i;
  EXPECT_EQ(engine_->GetIndexType(0, &i).name(), "ErrInvalidType");
}

TEST_F(CapabilitiesTest, CompanionExtensions) {
  // The companion's extension follows the one given. DBF, in either case, leads to the standard
  // MDX; another one of three letters has its last letter replaced, so ABC gives ABT for a memo; Q
  // is first filled up with an underscore and gives Q_X for an index. Four letters come back
  // unchanged, and so does XYZ for a data file.
  struct Case {
    orval::FileKind kind;
    const char* given;
    const char* expected;
  } cases[] = {
      {orval::FileKind::Data, "", "DBF"},       {orval::FileKind::Index, "dbf", "MDX"},
      {orval::FileKind::Memo, "ABC", "ABT"},    {orval::FileKind::Index, "Q", "Q_X"},
      {orval::FileKind::Index, "ABCD", "ABCD"}, {orval::FileKind::Data, "XYZ", "XYZ"},
  };
  for (const Case& c : cases) {
    std::string ext;
    ASSERT_TRUE(engine_->GetExtension(c.kind, c.given, &ext).ok()) << c.given;
    EXPECT_EQ(ext, c.expected) << c.given;
  }
  std::string ext;
  EXPECT_EQ(engine_->GetExtension(static_cast<orval::FileKind>(4), "", &ext).name(), "ErrInvalidType");
  // An overlong extension is a bad parameter, told apart from a bad kind.
  EXPECT_EQ(engine_->GetExtension(orval::FileKind::Data, std::string(300, 'A'), &ext).name(), "ErrInvalidParameter");
}

TEST(LogicalTypeNames, NamedAndUnnamed) {
  EXPECT_EQ(orval::LogicalTypeName(3, 22), "memo");
  // An unknown subtype falls back to the name of its base type, while an unknown type shows its
  // number.
  EXPECT_EQ(orval::LogicalTypeName(3, 99), "blob");
  EXPECT_EQ(orval::LogicalTypeName(16, 0), "lockinfo");
  EXPECT_EQ(orval::LogicalTypeName(42, 0), "type 42");
}

}  // namespace
