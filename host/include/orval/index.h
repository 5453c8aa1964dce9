// An index file of an open table, for inspection: its production index (MDX) or another MDX or
// NDX file, with the description of each tag, its keys in key order with their record numbers,
// and the structural check of the file and of every key against the table's records. It reads,
// never changes the file. Every call goes through the driver under the Engine's lock.
//
// REQUIRES: the Cursor an Index was opened for outlives it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/export.h"
#include "orval/status.h"

namespace orval {

struct TagInfo {
  std::string indexPath;  // the file, as the tag's description names it (empty when too long for it)
  std::string name;       // the MDX tag's name; empty for an NDX file
  std::string keyExpression;
  std::string forExpression;  // empty without a FOR condition
  char typeLetter = 'C';      // the tag header's key type: C, N, F or D
  uint16_t keyType = 0;       // the driver's: 0x201 character, 0x211 12-byte decimal, 0x210 double
  uint16_t keyLength = 0;
  bool unique = false;
  bool descending = false;
  bool production = false;  // a tag of the table's production index
  bool fieldKey = false;    // the key is one field of the table
  uint16_t blockSize = 0;
};

struct IndexKey {
  enum class Kind { Text, Number, Date };
  Kind kind = Kind::Text;
  uint32_t record = 0;
  std::string text;            // Text: the key in UTF-8, trailing blanks dropped; Number: the value as decimal text
  double number = 0;           // Number
  orval::Date date;            // Date
  bool blankDate = false;      // Date: the key of a blank date
  std::vector<uint8_t> bytes;  // the key as the index holds it
};

struct TagCheck {
  uint32_t keys = 0;
  uint32_t nodes = 0;
  uint16_t depth = 0;
  uint32_t faults = 0;
};

struct IndexCheck {
  std::vector<TagCheck> tags;         // one a tag, in the order of tags()
  uint32_t fileFaults = 0;            // findings about the file itself
  std::vector<std::string> findings;  // the first faults found, one line each
  uint32_t faults() const {
    uint32_t n = fileFaults;
    for (const TagCheck& t : tags) n += t.faults;
    return n;
  }
};

class ORVAL_PUBLIC Index {
 public:
  // Opens the index file at path (empty: the table's production index) for the cursor's
  // table. The driver's codes: Code::IndexNotFound, Code::HeaderCorrupt, Code::IndexDamaged ...
  static Status Open(Cursor& cursor, const std::string& path, std::unique_ptr<Index>* index);
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  ~Index();

  const std::vector<TagInfo>& tags() const { return tags_; }
  // The position of the tag of that name in tags() (letter case ignored), or -1.
  int FindTag(const std::string& name) const;

  // Calls each with the keys of tag i in key order (reverse: from the last) until it answers
  // false.
  Status Keys(size_t tag, bool reverse, const std::function<bool(const IndexKey&)>& each) const;
  // The number of keys of tag i.
  Status CountKeys(size_t tag, uint32_t* count) const;
  // Checks the file and every tag; faults go into the report, not into the Status.
  Status Check(IndexCheck* report) const;

 private:
  struct View;
  Index(Cursor* cursor, std::unique_ptr<View> view);
  Cursor* cursor_;
  std::unique_ptr<View> view_;
  std::vector<TagInfo> tags_;
};

}  // namespace orval
