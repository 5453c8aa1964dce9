#include "key_orders.h"

#include <cctype>
#include <memory>

#include "orval/index.h"
#include "orval/language_drivers.h"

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

orval::Status TakeTags(orval::Cursor& cursor, const std::vector<Column>& columns, const std::string& path,
                       std::vector<KeyOrder>* orders) {
  std::unique_ptr<orval::Index> index;
  orval::Status s = orval::Index::Open(cursor, path, &index);
  if (path.empty() && s.Is(orval::Code::IndexNotFound)) return orval::Status();
  if (!s.ok()) return s;
  for (size_t i = 0; i < index->tags().size(); ++i) {
    const orval::TagInfo& tag = index->tags()[i];
    if (!tag.forExpression.empty() || tag.unique || tag.descending) continue;
    KeyOrder order;
    order.column = KeyColumn(tag.keyExpression, columns, &order.upper);
    if (order.column < 0) continue;
    const orval::Field& field = cursor.fields()[columns[static_cast<size_t>(order.column)].fieldNumber - 1];
    if (!KeyTypeFits(field.letter, tag.typeLetter, order.upper)) continue;
    order.letter = field.letter;
    order.indexPath = path;
    order.tag = path.empty() ? tag.name : "";
    order.keyLength = tag.keyLength;
    orders->push_back(std::move(order));
  }
  return orval::Status();
}

}  // namespace

orval::Status FindKeyOrders(orval::Cursor& cursor, const std::vector<Column>& columns,
                            const std::vector<std::string>& ndxPaths, std::vector<KeyOrder>* orders) {
  orders->clear();
  if (orval::Status s = TakeTags(cursor, columns, "", orders); !s.ok()) return s;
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

}  // namespace orvalsql
