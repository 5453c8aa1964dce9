#include "key_orders.h"

#include <cctype>
#include <memory>

#include "orval/index.h"
#include "orval/language_drivers.h"
#include "orval_sql.h"

namespace orvalsql {
namespace {

std::string Upper(std::string_view s) {
  std::string out;
  for (char ch : s)
    if (ch != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

// The column a key expression is, and whether it is UPPER of it; -1 for any other expression.
int KeyColumn(const std::string& expression, const std::vector<Column>& columns, bool* upper) {
  std::string key = Upper(expression);
  *upper = key.size() > 7 && key.compare(0, 6, "UPPER(") == 0 && key.back() == ')';
  if (*upper) key = key.substr(6, key.size() - 7);
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].fieldNumber != 0 && Upper(columns[i].name) == key) return static_cast<int>(i);
  return -1;
}

bool KeyTypeFits(char field, char key, bool upper) {
  switch (field) {
    case 'C': return key == 'C';
    case 'N':
    case 'F': return !upper && (key == 'N' || key == 'F');
    case 'D': return !upper && key == 'D';
    default: return false;
  }
}

// Calls each with the tags of the index file at path (empty: the production index, none when
// the table has none) whose key is a column, with the index, the tag's place in it, that column
// and whether the key is UPPER of it; a failure each returns ends the walk.
template <typename Each>
orval::Status ColumnTags(orval::Cursor& cursor, const std::vector<Column>& columns, const std::string& path,
                         Each each) {
  std::unique_ptr<orval::Index> index;
  if (orval::Status s = orval::Index::Open(cursor, path, &index); !s.ok())
    return path.empty() && s.Is(orval::Code::IndexNotFound) ? orval::Status() : s;
  for (size_t i = 0; i < index->tags().size(); ++i) {
    const orval::TagInfo& tag = index->tags()[i];
    bool upper = false;
    const int column = KeyColumn(tag.keyExpression, columns, &upper);
    if (column < 0) continue;
    const orval::Field& field = cursor.fields()[columns[static_cast<size_t>(column)].fieldNumber - 1];
    if (!KeyTypeFits(field.letter, tag.typeLetter, upper)) continue;
    if (orval::Status s = each(*index, i, column, field.letter, upper); !s.ok()) return s;
  }
  return orval::Status();
}

// The column of a FOR condition the module reasons about, with the condition; -1 for any other.
int ConditionColumn(const orval::Cursor& cursor, const std::vector<Column>& columns, const std::string& expression,
                    ForCondition* condition) {
  bool upper = false;
  if (!ParseForCondition(expression, condition)) return -1;
  const int column = KeyColumn(condition->field, columns, &upper);
  if (column < 0 || upper) return -1;
  const char letter = cursor.fields()[columns[static_cast<size_t>(column)].fieldNumber - 1].letter;
  const bool fits = condition->text ? letter == 'C' : letter == 'N' || letter == 'F';
  return fits ? column : -1;
}

orval::Status TakeTags(orval::Cursor& cursor, const std::vector<Column>& columns, const std::string& path,
                       std::vector<KeyOrder>* orders) {
  return ColumnTags(cursor, columns, path,
                    [&](const orval::Index& index, size_t i, int column, char letter, bool upper) -> orval::Status {
                      const orval::TagInfo& tag = index.tags()[i];
                      if (tag.unique || tag.descending) return orval::Status();
                      KeyOrder order;
                      if (!tag.forExpression.empty()) {
                        ForCondition condition;
                        order.conditionColumn = ConditionColumn(cursor, columns, tag.forExpression, &condition);
                        if (order.conditionColumn < 0) return orval::Status();
                        order.condition = condition;
                        if (orval::Status s = index.CountKeys(i, &order.keys); !s.ok()) return s;
                      }
                      order.column = column;
                      order.letter = letter;
                      order.upper = upper;
                      order.indexPath = path;
                      order.tag = path.empty() ? tag.name : "";
                      order.keyLength = tag.keyLength;
                      orders->push_back(std::move(order));
                      return orval::Status();
                    });
}

}  // namespace

orval::Status FindKeyOrders(orval::Cursor& cursor, const std::vector<Column>& columns,
                            const std::vector<std::string>& ndxPaths, std::vector<KeyOrder>* orders) {
  orders->clear();
  // A production index that cannot be read answers nothing; the table is still scanned.
  if (orval::Status s = TakeTags(cursor, columns, "", orders); !s.ok()) orders->clear();
  for (const std::string& path : ndxPaths)
    if (orval::Status s = TakeTags(cursor, columns, path, orders); !s.ok()) return s;
  return orval::Status();
}

KeyCollation CollationOf(const orval::Cursor& cursor, const orval::TextDecoder& decoder) {
  KeyCollation c;
  for (const orval::LanguageDriverInfo& d : orval::LanguageDrivers())
    if (Upper(d.name) == Upper(cursor.properties().languageDriver)) c.byteOrder = d.byteOrder;
  if (!c.byteOrder) return c;
  // UTF-8 compares as the code points it holds; each byte must read as one character above the
  // one before.
  std::string before;
  for (int b = ' '; b <= 0xFF; ++b) {
    const std::string utf8 = decoder.ToUtf8(std::string(1, static_cast<char>(b)));
    if (utf8.empty() || utf8 <= before || utf8 == "\xEF\xBF\xBD") return c;
    before = utf8;
  }
  c.textOrder = true;
  return c;
}

orval::Status IndexedColumns(orval::Cursor& cursor, std::vector<IndexedColumn>* indexed) {
  indexed->clear();
  const orval::TextDecoder* decoder = nullptr;
  if (orval::Status s = cursor.GetDecoder(&decoder); !s.ok()) return s;
  const std::vector<Column> columns = ColumnsOf(cursor, *decoder);
  return ColumnTags(cursor, columns, "", [&](const orval::Index& index, size_t i, int column, char, bool upper) {
    const orval::TagInfo& tag = index.tags()[i];
    indexed->push_back({tag.name, columns[static_cast<size_t>(column)].name, upper, tag.descending});
    return orval::Status();
  });
}

}  // namespace orvalsql
