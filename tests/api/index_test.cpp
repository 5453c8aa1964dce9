// orval::Index over the index fixtures of tests/fixtures/index: the tags as the API describes
// them, keys of each kind with their values, both directions, counts, and the check.
#include "orval/index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "api_fixture.h"

namespace {

// Opens copies of the index fixtures through a table's cursor and compares what orval::Index
// reports with the table's own records. A test opens the table into cursor_, then opens the index
// on that cursor into index_. AllKeys gathers a tag's keys, and the tests follow a key's record
// number back through the cursor to compare values. Since the index is opened on the cursor,
// TearDown lets go of the index before the base fixture's teardown runs.
class IndexApi : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    testenv::CopyIndexFixtures(dir_);
  }
  void TearDown() override {
    index_.reset();
    ApiFixture::TearDown();
  }
  std::vector<orval::IndexKey> AllKeys(const char* tag, bool reverse = false) {
    std::vector<orval::IndexKey> keys;
    const int i = index_->FindTag(tag);
    EXPECT_GE(i, 0) << tag;
    EXPECT_TRUE(index_
                    ->Keys(static_cast<size_t>(i), reverse,
                           [&](const orval::IndexKey& k) {
                             keys.push_back(k);
                             // Returning true asks for the next key, so the walk goes on to the
                             // tag's end.
                             return true;
                           })
                    .ok());
    return keys;
  }
  std::unique_ptr<orval::Index> index_;
};

TEST_F(IndexApi, TheProductionIndexDescribesItsTags) {
  ASSERT_TRUE(db_->OpenTable("ORDERS.DBF", {.readOnly = true}, &cursor_).ok());
  ASSERT_TRUE(orval::Index::Open(*cursor_, "", &index_).ok());
  ASSERT_EQ(index_->tags().size(), 7u);
  // The tag is looked up in lower case here and in upper case for the count below, so FindTag
  // ignores case.
  const orval::TagInfo& open = index_->tags()[static_cast<size_t>(index_->FindTag("openord"))];
  EXPECT_EQ(open.keyExpression, "ORDNO");
  EXPECT_EQ(open.forExpression, "STATUS = \"O\"");
  EXPECT_EQ(open.typeLetter, 'N');
  EXPECT_EQ(open.keyLength, 12);
  EXPECT_TRUE(open.production);
  EXPECT_TRUE(open.fieldKey);
  const orval::TagInfo& amount = index_->tags()[static_cast<size_t>(index_->FindTag("AMOUNT"))];
  EXPECT_TRUE(amount.descending);
  EXPECT_TRUE(index_->tags()[static_cast<size_t>(index_->FindTag("STATUS"))].unique);
  EXPECT_FALSE(index_->tags()[static_cast<size_t>(index_->FindTag("CUSTUP"))].fieldKey);
  EXPECT_EQ(index_->FindTag("NONE"), -1);
  uint32_t count = 0;
  ASSERT_TRUE(index_->CountKeys(static_cast<size_t>(index_->FindTag("OPENORD")), &count).ok());
  // The tag's condition keeps out orders with another STATUS: 32 keys, against the 170 of AMOUNT.
  EXPECT_EQ(count, 32u);
}

TEST_F(IndexApi, KeysOfEveryKindReadAsValues) {
  ASSERT_TRUE(db_->OpenTable("ORDERS.DBF", {.readOnly = true}, &cursor_).ok());
  ASSERT_TRUE(orval::Index::Open(*cursor_, "", &index_).ok());
  // A descending decimal tag: numbers from the highest down.
  const std::vector<orval::IndexKey> amounts = AllKeys("AMOUNT");
  ASSERT_EQ(amounts.size(), 170u);
  for (size_t i = 1; i < amounts.size(); ++i) {
    EXPECT_EQ(amounts[i].kind, orval::IndexKey::Kind::Number);
    // Equal amounts may stand next to each other, hence "not less" and not "greater".
    EXPECT_GE(amounts[i - 1].number, amounts[i].number) << i;
  }
  // The record's value is the key's.
  for (const orval::IndexKey& k : {amounts.front(), amounts.back()}) {
    ASSERT_TRUE(cursor_->GoTo(k.record).ok());
    orval::Value v;
    ASSERT_TRUE(cursor_->GetValue("AMOUNT", &v).ok());
    // A blank amount is keyed as 0, so a blank field is compared as 0.0.
    EXPECT_DOUBLE_EQ(v.blank ? 0.0 : v.number, k.number) << k.text;
  }
  // Dates: blank dates last, then as the records hold them.
  const std::vector<orval::IndexKey> shipped = AllKeys("SHIPPED");
  ASSERT_FALSE(shipped.empty());
  EXPECT_TRUE(shipped.back().blankDate);
  const orval::IndexKey& first = shipped.front();
  ASSERT_EQ(first.kind, orval::IndexKey::Kind::Date);
  ASSERT_TRUE(cursor_->GoTo(first.record).ok());
  orval::Value v;
  ASSERT_TRUE(cursor_->GetValue("SHIPPED", &v).ok());
  EXPECT_EQ(v.date.year, first.date.year);
  EXPECT_EQ(v.date.month, first.date.month);
  EXPECT_EQ(v.date.day, first.date.day);
  // Text keys in UTF-8 without their padding; from the end they come reversed.
  std::vector<orval::IndexKey> upper = AllKeys("CUSTUP");
  std::vector<orval::IndexKey> back = AllKeys("CUSTUP", true);
  // Equal sizes come first: only then do the front of one walk and the back of the other name the
  // same key.
  ASSERT_EQ(upper.size(), back.size());
  EXPECT_EQ(upper.front().record, back.back().record);
  EXPECT_EQ(upper.front().kind, orval::IndexKey::Kind::Text);
  EXPECT_NE(upper.front().text.back(), ' ');
  // The bytes keep the key's full width of 16, while text has lost its trailing spaces.
  EXPECT_EQ(upper.front().bytes.size(), 16u);
}

TEST_F(IndexApi, AnNdxFileAndTheCheck) {
  ASSERT_TRUE(db_->OpenTable("ITEMS.DBF", {.readOnly = true}, &cursor_).ok());
  ASSERT_TRUE(orval::Index::Open(*cursor_, dir_.File("ITEMQTY.NDX"), &index_).ok());
  ASSERT_EQ(index_->tags().size(), 1u);
  // The single tag of an NDX file has no name, so it is reached by position 0.
  EXPECT_EQ(index_->tags()[0].name, "");
  EXPECT_EQ(index_->tags()[0].keyType, 0x210);
  orval::IndexCheck check;
  ASSERT_TRUE(index_->Check(&check).ok());
  // An ok status says that the check ran; what it found is counted in the result.
  EXPECT_EQ(check.faults(), 0u);
  ASSERT_EQ(check.tags.size(), 1u);
  EXPECT_EQ(check.tags[0].keys, 160u);
  std::unique_ptr<orval::Index> none;
  orval::Status s = orval::Index::Open(*cursor_, dir_.File("NONE.NDX"), &none);
  EXPECT_TRUE(s.Is(orval::Code::IndexNotFound)) << s.ToString();
  EXPECT_NE(s.path().find("NONE.NDX"), std::string::npos) << s.ToString();
}

}  // namespace
