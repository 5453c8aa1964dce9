// xBestIndex: the plans a query can have over a table, with their costs, of which SQLite is
// given the cheapest. Without an order a table has record numbers: a rowid equality is a
// go-to-record, a rowid range a walk between two record numbers, ORDER BY rowid the walk's own
// order. Each key order (key_orders.h) can answer an equality, a LIKE or GLOB prefix, or a range
// on its column with a walk in its keys, and ORDER BY the column where key order is SQLite's
// order of the column's values. SQLite checks each constraint again on the rows it gets, so a
// plan may deliver more rows than the constraints let through, never fewer.
#include <cmath>
#include <string>
#include <vector>

#include "key_bounds.h"
#include "vtab.h"

namespace orvalsql {
namespace {

struct Choice {
  int plan = 0;
  std::vector<int> used;  // the constraints whose values xFilter gets, in that order
  double rows = 0;
  double cost = 0;
  bool unique = false;
  bool orderConsumed = false;
  std::string label;  // what EXPLAIN QUERY PLAN shows
};

bool ConsumesOrder(const sqlite3_index_info* info, int column) {
  return info->nOrderBy == 1 && info->aOrderBy[0].iColumn == column;
}

Choice RowidChoice(const OrvalTable* table, const sqlite3_index_info* info) {
  Choice choice;
  int eq = -1, low = -1, high = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn != -1 || !c.usable) continue;
    switch (c.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ:
      case SQLITE_INDEX_CONSTRAINT_IS:
        if (eq < 0) eq = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_GT:
      case SQLITE_INDEX_CONSTRAINT_GE:
        if (low < 0) low = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_LT:
      case SQLITE_INDEX_CONSTRAINT_LE:
        if (high < 0) high = i;
        break;
    }
  }
  const double records = table->records > 0 ? table->records : 1;
  if (eq >= 0) {
    choice.plan = kPlanRowidEq;
    choice.used = {eq};
    choice.rows = choice.cost = 1;
    choice.unique = true;
    choice.label = "rowid =";
  } else {
    double rows = records;
    if (low >= 0) {
      choice.plan |= kPlanRowidLow;
      choice.used.push_back(low);
      rows /= 3;
    }
    if (high >= 0) {
      choice.plan |= kPlanRowidHigh;
      choice.used.push_back(high);
      rows /= 3;
    }
    choice.rows = rows + 1;
    choice.cost = rows + 1;
    choice.label = choice.used.empty() ? "record order" : "rowid range";
  }
  if (ConsumesOrder(info, -1)) {
    choice.orderConsumed = true;
    if (info->aOrderBy[0].desc) choice.plan |= kPlanDescending;
  }
  return choice;
}

bool CollationIs(const sqlite3_index_info* info, int i, std::initializer_list<const char*> names) {
  const char* collation = sqlite3_vtab_collation(const_cast<sqlite3_index_info*>(info), i);
  for (const char* name : names)
    if (collation && sqlite3_stricmp(collation, name) == 0) return true;
  return false;
}

// Whether a LIKE or GLOB constraint gives the order a prefix to seek; a pattern SQLite does
// not show yet (a parameter) is taken when the key is case-blind, as LIKE is.
bool HasPrefix(const sqlite3_index_info* info, int i, const KeyOrder& order, bool like) {
  sqlite3_value* pattern = nullptr;
  if (sqlite3_vtab_rhs_value(const_cast<sqlite3_index_info*>(info), i, &pattern) != SQLITE_OK || !pattern)
    return order.upper || !like;
  if (sqlite3_value_type(pattern) != SQLITE_TEXT) return false;
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(pattern));
  return text && !PatternPrefix(text, like, order.upper).empty();
}

// Whether a constraint of the query implies the order's FOR condition: a constant SQLite shows
// now (a parameter's value is not known yet) compared as the condition compares.
bool ConditionHolds(const sqlite3_index_info* info, const KeyOrder& order) {
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn != order.conditionColumn || !c.usable) continue;
    if (order.condition->text && !CollationIs(info, i, {"BINARY"})) continue;
    sqlite3_value* value = nullptr;
    if (sqlite3_vtab_rhs_value(const_cast<sqlite3_index_info*>(info), i, &value) == SQLITE_OK && value &&
        Implies(c.op, value, *order.condition))
      return true;
  }
  return false;
}

// The plan in key order n, or none (cost 0) when it answers nothing of the query.
Choice KeyChoice(const OrvalTable* table, const sqlite3_index_info* info, int n) {
  const KeyOrder& order = table->keyOrders[static_cast<size_t>(n)];
  if (order.condition && !ConditionHolds(info, order)) return Choice{};
  const bool text = order.letter == 'C', date = order.letter == 'D';
  int eq = -1, low = -1, high = -1, like = -1, glob = -1;
  bool notNull = false;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn != order.column || !c.usable) continue;
    // Numbers compare as numbers; a date's text (digits and dashes) alike in every built-in
    // collation.
    const bool binary =
        !text && !date ? true : CollationIs(info, i, {"BINARY"}) || (date && CollationIs(info, i, {"NOCASE", "RTRIM"}));
    // Ranges and prefixes need keys in byte order, which SQLite's order of ASCII text is.
    const bool ordered = !text || table->collation.byteOrder;
    switch (c.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ:
        if (eq < 0 && (binary || CollationIs(info, i, {order.upper ? "NOCASE" : "RTRIM"}))) eq = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_GT:
      case SQLITE_INDEX_CONSTRAINT_GE:
        if (low < 0 && !order.upper && binary && ordered) low = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_LT:
      case SQLITE_INDEX_CONSTRAINT_LE:
        if (high < 0 && !order.upper && binary && ordered) high = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_LIKE:
        if (like < 0 && text && ordered && HasPrefix(info, i, order, true)) like = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_GLOB:
        if (glob < 0 && text && ordered && HasPrefix(info, i, order, false)) glob = i;
        break;
      case SQLITE_INDEX_CONSTRAINT_ISNOTNULL: notNull = true; break;
    }
  }
  Choice choice;
  const double records = order.condition ? std::max(order.keys, 1u) : table->records > 0 ? table->records : 1;
  double rows = records;
  std::string ops;
  if (eq >= 0) {
    choice.plan = kPlanKeyEqual;
    choice.used = {eq};
    rows = std::min(records, 10.0);
    ops = "=";
  } else if (like >= 0 || glob >= 0) {
    choice.plan = like >= 0 ? kPlanKeyLike : kPlanKeyGlob;
    choice.used = {like >= 0 ? like : glob};
    rows = records / 20;
    ops = like >= 0 ? "LIKE" : "GLOB";
  } else {
    if (low >= 0) {
      choice.plan |= kPlanKeyLow;
      choice.used.push_back(low);
      rows /= 4;
      ops = ">";
    }
    if (high >= 0) {
      choice.plan |= kPlanKeyHigh;
      choice.used.push_back(high);
      rows /= 4;
      ops += ops.empty() ? "<" : " <";
    }
  }
  // Blank numbers and dates are NULL, which SQLite sorts first, but their keys stand among the
  // zeros or after the last date: key order is SQLite's order only where a constraint on the
  // column keeps NULL out.
  const bool nullsOut = !choice.used.empty() || notNull;
  if (ConsumesOrder(info, order.column) && !order.upper && (text ? table->collation.textOrder : nullsOut)) {
    choice.orderConsumed = true;
    if (info->aOrderBy[0].desc) choice.plan |= kPlanDescending;
  }
  if (choice.used.empty() && !choice.orderConsumed) return Choice{};
  choice.plan |= kPlanKeyOrder | (n << kPlanOrderShift);
  choice.rows = std::max(rows, 1.0);
  // A step in key order reads a record out of its file's order: dearer than a step of a scan.
  choice.cost = 2 * std::log2(records + 2) + 2 * choice.rows;
  const std::string name =
      order.indexPath.empty() ? "tag " + order.tag : "index " + order.indexPath.substr(order.indexPath.rfind('/') + 1);
  choice.label = name + (ops.empty() ? "" : " (" + ops + ")") + (choice.orderConsumed ? " in key order" : "");
  return choice;
}

}  // namespace

int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const OrvalTable* table = static_cast<OrvalTable*>(vtab);
  Choice best = RowidChoice(table, info);
  // A plan that leaves the sorting to SQLite pays for it.
  auto total = [&](const Choice& c) {
    return c.cost + (info->nOrderBy > 0 && !c.orderConsumed ? c.rows * std::log2(c.rows + 2) : 0);
  };
  if (!best.unique) {
    for (size_t n = 0; n < table->keyOrders.size(); ++n) {
      Choice c = KeyChoice(table, info, static_cast<int>(n));
      if (c.cost > 0 && total(c) < total(best)) best = std::move(c);
    }
  }
  for (int i = 0; i < info->nConstraint; ++i)
    if (info->aConstraint[i].iColumn == table->deletedColumn) best.plan |= kPlanWithDeleted;
  int argvIndex = 0;
  for (int i : best.used) info->aConstraintUsage[i].argvIndex = ++argvIndex;
  info->idxNum = best.plan;
  info->idxStr = sqlite3_mprintf("%s", best.label.c_str());
  info->needToFreeIdxStr = 1;
  info->estimatedRows = static_cast<sqlite3_int64>(best.rows);
  info->estimatedCost = total(best);
  info->orderByConsumed = best.orderConsumed ? 1 : 0;
  if (best.unique) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
  return SQLITE_OK;
}

}  // namespace orvalsql
