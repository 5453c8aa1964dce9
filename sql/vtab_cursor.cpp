// An SQLite cursor over a virtual table: an orval Cursor of its own, walking record numbers up
// or down between the bounds of its plan, or standing on the one record a rowid names.
#include <cmath>
#include <cstdint>

#include "column_value.h"
#include "key_bounds.h"
#include "vtab.h"

namespace orvalsql {
namespace {

// What a constraint's value allows of record numbers: a bound, none at all, or no narrowing.
struct RecordBound {
  enum Kind { At, Nothing, Unbounded } kind = Unbounded;
  uint32_t number = 0;
};

enum class BoundSide { Low, High, Exact };

// The value as SQLite compares it with the rowid (numeric affinity applied): a fraction is
// rounded the way that keeps every record the constraint lets through; NULL lets none through,
// and a text or BLOB, which sorts after every number, is left to SQLite.
RecordBound BoundOf(sqlite3_value* value, BoundSide side) {
  RecordBound b;
  double n = 0;
  switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: n = static_cast<double>(sqlite3_value_int64(value)); break;
    case SQLITE_FLOAT:
      n = sqlite3_value_double(value);
      if (std::isnan(n)) return {RecordBound::Nothing};
      if (side == BoundSide::Exact && std::floor(n) != n) return {RecordBound::Nothing};
      n = side == BoundSide::High ? std::ceil(n) : std::floor(n);
      break;
    case SQLITE_NULL: return {RecordBound::Nothing};
    default: return side == BoundSide::Exact ? RecordBound{RecordBound::Nothing} : RecordBound{};
  }
  constexpr double kLast = UINT32_MAX;
  switch (side) {
    case BoundSide::Exact:
      if (n < 1 || n > kLast) return {RecordBound::Nothing};
      break;
    case BoundSide::Low:
      if (n <= 1) return {};
      if (n > kLast) return {RecordBound::Nothing};
      break;
    case BoundSide::High:
      if (n >= kLast) return {};
      if (n < 1) return {RecordBound::Nothing};
      break;
  }
  b.kind = RecordBound::At;
  b.number = static_cast<uint32_t>(n);
  return b;
}

// No record to deliver at a record number: a deleted one while they are hidden, or none there.
bool Unreadable(const orval::Status& s) {
  return s.Is(orval::Code::RecordDeleted) || s.Is(orval::Code::NoCurrentRecord) || s.Is(orval::Code::RecordFiltered);
}

bool PastEnd(const orval::Status& s) { return s.Is(orval::Code::EndOfTable) || s.Is(orval::Code::BeginOfTable); }

// Takes in where a move ended: on a record, or past the end of the walk. Other failures are
// the query's.
int Landed(OrvalCursor* c, const orval::Status& s) {
  if (PastEnd(s)) {
    c->eof = true;
    return SQLITE_OK;
  }
  if (!s.ok()) {
    c->eof = true;
    return ReportFailure(c->pVtab, s);
  }
  const uint32_t at = c->cursor->recordNumber();
  c->eof = c->stop != 0 && (c->descending ? at < c->stop : at > c->stop);
  return SQLITE_OK;
}

// The first visible record at or after the record number (at or before it, descending).
orval::Status StartAt(OrvalCursor* c, uint32_t number) {
  uint32_t count = 0;
  if (orval::Status s = c->cursor->RecordCount(&count); !s.ok()) return s;
  if (number > count) return c->descending ? c->cursor->Last() : orval::Status(orval::Code::EndOfTable);
  orval::Status s = c->cursor->GoTo(number);
  if (Unreadable(s)) s = c->descending ? c->cursor->Prior() : c->cursor->Next();
  return s;
}

// Reads in the order a plan names (-1: record order), unless the cursor does already.
orval::Status UseOrder(OrvalCursor* c, int order) {
  if (c->keyOrder == order) return orval::Status();
  const OrvalTable* table = static_cast<const OrvalTable*>(c->pVtab);
  orval::Status s;
  if (order < 0) {
    s = c->cursor->SetRecordOrder();
  } else {
    const KeyOrder& k = table->keyOrders[static_cast<size_t>(order)];
    s = k.indexPath.empty() ? c->cursor->SetOrder(k.tag) : c->cursor->SetIndexOrder(k.indexPath);
  }
  c->keyOrder = s.ok() ? order : -2;
  return s;
}

// A walk in key order over the range the plan's constraints allow.
int FilterInKeyOrder(OrvalCursor* c, int plan, int argc, sqlite3_value** argv) {
  const OrvalTable* table = static_cast<const OrvalTable*>(c->pVtab);
  const int order = plan >> kPlanOrderShift;
  if (order < 0 || static_cast<size_t>(order) >= table->keyOrders.size())
    return ReportFailure(c->pVtab, "the plan names no order of the table", SQLITE_INTERNAL);
  if (orval::Status s = UseOrder(c, order); !s.ok()) return ReportFailure(c->pVtab, s);
  const KeyOrder& k = table->keyOrders[static_cast<size_t>(order)];
  KeyRange range;
  int arg = 0;
  const std::pair<int, KeyConstraint> parts[] = {{kPlanKeyEqual, KeyConstraint::Equal},
                                                 {kPlanKeyLike, KeyConstraint::Like},
                                                 {kPlanKeyGlob, KeyConstraint::Glob},
                                                 {kPlanKeyLow, KeyConstraint::Low},
                                                 {kPlanKeyHigh, KeyConstraint::High}};
  for (const auto& [bit, constraint] : parts)
    if ((plan & bit) && arg < argc) range.Narrow(RangeOf(k, constraint, argv[arg++], *c->decoder, table->collation));
  if (range.nothing) return SQLITE_OK;
  orval::Status s = range.low || range.high
                        ? c->cursor->SetRange(range.low ? &*range.low : nullptr, range.high ? &*range.high : nullptr)
                        : c->cursor->ClearRange();
  // A bound the order's keys cannot hold (a number past the decimal keys' reach) leaves the
  // walk open: SQLite still checks every row.
  if (s.Is(orval::Code::ValueDoesNotFit)) s = c->cursor->ClearRange();
  if (!s.ok()) return ReportFailure(c->pVtab, s);
  return Landed(c, c->descending ? c->cursor->Last() : c->cursor->First());
}

}  // namespace

int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** cursor) {
  auto c = std::make_unique<OrvalCursor>();
  if (orval::Status s = OpenTableCursor(static_cast<OrvalTable*>(vtab), &c->cursor, &c->decoder); !s.ok())
    return ReportFailure(vtab, s);
  *cursor = c.release();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<OrvalCursor*>(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int plan, const char*, int argc, sqlite3_value** argv) {
  OrvalCursor* c = static_cast<OrvalCursor*>(cursor);
  c->eof = true;
  c->single = false;
  c->stop = 0;
  c->descending = (plan & kPlanDescending) != 0;
  if (orval::Status s = c->cursor->SetIncludeDeleted((plan & kPlanWithDeleted) != 0); !s.ok())
    return ReportFailure(cursor->pVtab, s);
  if (plan & kPlanKeyOrder) return FilterInKeyOrder(c, plan, argc, argv);
  if (orval::Status s = UseOrder(c, -1); !s.ok()) return ReportFailure(cursor->pVtab, s);
  int arg = 0;
  auto next = [&](BoundSide side) { return arg < argc ? BoundOf(argv[arg++], side) : RecordBound{}; };

  if (plan & kPlanRowidEq) {
    const RecordBound at = next(BoundSide::Exact);
    if (at.kind != RecordBound::At) return SQLITE_OK;
    orval::Status s = c->cursor->GoTo(at.number);
    if (Unreadable(s)) return SQLITE_OK;
    c->single = true;
    return Landed(c, s);
  }
  const RecordBound low = plan & kPlanRowidLow ? next(BoundSide::Low) : RecordBound{};
  const RecordBound high = plan & kPlanRowidHigh ? next(BoundSide::High) : RecordBound{};
  if (low.kind == RecordBound::Nothing || high.kind == RecordBound::Nothing) return SQLITE_OK;
  const RecordBound& start = c->descending ? high : low;
  const RecordBound& stop = c->descending ? low : high;
  if (stop.kind == RecordBound::At) c->stop = stop.number;
  orval::Status s;
  if (start.kind == RecordBound::At)
    s = StartAt(c, start.number);
  else
    s = c->descending ? c->cursor->Last() : c->cursor->First();
  return Landed(c, s);
}

int Next(sqlite3_vtab_cursor* cursor) {
  OrvalCursor* c = static_cast<OrvalCursor*>(cursor);
  if (c->single) {
    c->eof = true;
    return SQLITE_OK;
  }
  return Landed(c, c->descending ? c->cursor->Prior() : c->cursor->Next());
}

int Eof(sqlite3_vtab_cursor* cursor) { return static_cast<OrvalCursor*>(cursor)->eof ? 1 : 0; }

int ColumnValue(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  OrvalCursor* c = static_cast<OrvalCursor*>(cursor);
  const OrvalTable* table = static_cast<const OrvalTable*>(cursor->pVtab);
  // An UPDATE asks for the columns it leaves as they are without wanting them: xUpdate then
  // leaves those fields alone.
  if (sqlite3_vtab_nochange(context)) return SQLITE_OK;
  if (column < 0 || static_cast<size_t>(column) >= table->columns.size()) {
    sqlite3_result_null(context);
    return SQLITE_OK;
  }
  orval::Status s = ResultColumn(context, *c->cursor, table->columns[static_cast<size_t>(column)], *c->decoder);
  if (s.ok()) return SQLITE_OK;
  const std::string message = s.ToString();
  sqlite3_result_error(context, message.c_str(), static_cast<int>(message.size()));
  sqlite3_result_error_code(context, SqliteCode(s));
  return SqliteCode(s);
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<OrvalCursor*>(cursor)->cursor->recordNumber();
  return SQLITE_OK;
}

}  // namespace orvalsql
