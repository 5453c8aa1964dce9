// A table in memory for the optimiser's tests: fields with their physical and logical
// descriptors (the driver's own converters put constants into records), records as images,
// and indexes on single fields or on named key expressions, kept as sorted (key, record) lists
// whose range scans stand in for an index order's. Keys order by their bytes: character keys
// are the field's bytes, number and date keys a byte form that sorts like the values.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abi/field_desc.h"
#include "expr/filter_optimiser.h"

namespace filtertest {

struct FakeField {
  std::string name;
  char letter;  // C, N, D or L
  uint16_t width;
  uint16_t decimals;
};

class FakeTable {
 public:
  explicit FakeTable(std::vector<FakeField> fields);

  // Appends a record from field texts as stored (padded or cut to the widths).
  uint32_t Add(const std::vector<std::string>& texts);
  const std::vector<uint8_t>& Record(uint32_t n) const { return records_[n - 1]; }
  // Stores a field text (padded or cut to the width) into record n.
  void Patch(uint32_t n, const std::string& field, const std::string& text);
  uint32_t count() const { return static_cast<uint32_t>(records_.size()); }
  uint16_t Number(const std::string& name) const;
  const FieldDesc& Physical(const std::string& name) const { return physical_[Number(name) - 1]; }

  // An index on a field; one on a key expression whose key is made by key from a record.
  void IndexField(const std::string& name);
  void IndexExpression(const std::string& text, uint16_t keyType, uint16_t keyLength,
                       std::function<std::vector<uint8_t>(const uint8_t* record)> key);
  // Changing an index moves its version, as a tag's update counter does.
  void Touch(const std::string& fieldOrText);

  // The table as the optimiser sees it, built afresh for the current records.
  FilterTable* View(bool onlyUser);

  int scans = 0;  // range scans made

  // The sortable byte form of a number key.
  static std::vector<uint8_t> NumberKeyBytes(double value);

 private:
  struct Index : WatchedObject {
    std::string name;
    uint16_t field = 0;  // 0 for a key expression
    uint16_t keyType = 0;
    uint16_t keyLength = 0;
    std::function<std::vector<uint8_t>(const uint8_t*)> key;
    uint8_t version = 1;
  };
  struct View_ {
    FilterTable table;
    FakeTable* owner;
  };
  static FakeTable* Of(FilterTable* t) { return reinterpret_cast<View_*>(t)->owner; }
  static Result CurrentVersion(WatchedObject* self, uint8_t* version);
  static const WatchedObjectOps kIndexOps;
  static void* FindFieldIndex(FilterTable* t, uint16_t field);
  static void* FindExpressionIndex(FilterTable* t, const char* text, uint16_t* keyType, uint16_t* keyLength);
  static Result PutField(FilterTable* t, uint16_t field, uint8_t* record, const void* value);
  static Result GetField(FilterTable* t, uint16_t field, const uint8_t* record, void* value, uint16_t* blank);
  static Result BuildKey(FilterTable* t, void* index, const uint8_t* record, uint8_t* key, uint16_t* keyLength);
  static Result NumberKey(FilterTable* t, uint16_t keyType, double value, uint8_t* key, uint16_t* keyLength);
  static Result FillRangeBitmap(FilterTable* t, void* index, const IndexRange* range, RecordSet* set);
  std::vector<uint8_t> FieldKey(uint16_t field, const uint8_t* record) const;

  std::vector<FieldDesc> physical_;
  std::vector<FieldDesc> logical_;
  uint16_t recordLength_ = 1;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<std::unique_ptr<Index>> indexes_;
  std::vector<uint8_t> scratch_;
  View_ view_{};
};

}  // namespace filtertest
