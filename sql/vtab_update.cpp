// INSERT, UPDATE and DELETE: xUpdate through the driver's record changes, on a cursor of the
// table opened for writing at the first change of a transaction and closed at its end. Each
// change takes the record's lock as the driver does for every write (waiting up to
// kLockWaitMs for another program's), and every open index of the table, ndx= files too,
// follows it. A record number is the record's place: an INSERT gets the next one, and no
// change moves a record to another.
//
// xBase tables have no journal: a change is in the file once xUpdate returns. What a rollback
// (of the transaction, or to a savepoint) can take back, it does, newest first: a deletion or recall is reversed, an
// UPDATE writes the fields it set back to the values they had, and an appended record, which cannot leave the file
// without a pack, is marked deleted.
#include <cmath>

#include "column_value.h"
#include "orval/record.h"
#include "vtab.h"

namespace orvalsql {
namespace {

constexpr uint32_t kLockWaitMs = 5000;

orval::LockOptions Wait() {
  orval::LockOptions options;
  options.waitMs = kLockWaitMs;
  return options;
}

// The cursor changes are written through, opened when first needed, with every ndx= file open
// on it so that each follows the changes.
orval::Status Writer(OrvalTable* table, orval::Cursor** writer) {
  if (!table->writer) {
    std::unique_ptr<orval::Cursor> cursor;
    orval::Status s = table->database->OpenTable(table->fileName, orval::OpenOptions{false, false}, &cursor);
    if (s.ok() && !table->args.encoding.empty()) s = cursor->SetEncoding(table->args.encoding);
    for (const std::string& ndx : table->ndxPaths)
      if (s.ok()) s = cursor->SetIndexOrder(ndx);
    if (s.ok() && !table->ndxPaths.empty()) s = cursor->SetRecordOrder();
    if (s.ok()) s = cursor->SetIncludeDeleted(true);
    if (!s.ok()) return s;
    table->writer = std::move(cursor);
  }
  *writer = table->writer.get();
  return orval::Status();
}

orval::Status Mismatch(const OrvalTable* table, const Column& column, const std::string& why) {
  return orval::Status(orval::Code::ValueDoesNotFit, column.name + ": " + why, table->writer->properties().path);
}

// Sets a field of record from the value SQLite gives its column: NULL leaves it blank.
orval::Status SetColumn(const OrvalTable* table, const Column& column, sqlite3_value* value, orval::Record* record) {
  const uint16_t n = column.fieldNumber;
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) return record->SetBlank(n);
  const auto text = [&] {
    const unsigned char* p = sqlite3_value_text(value);
    return std::string(p ? reinterpret_cast<const char*>(p) : "", static_cast<size_t>(sqlite3_value_bytes(value)));
  };
  switch (column.kind) {
    case ColumnKind::Text:
      if (table->fields[n - 1].letter == 'M') return record->SetMemoText(n, text());
      return record->SetText(n, text());
    case ColumnKind::Integer:
    case ColumnKind::Real: {
      const int numeric = sqlite3_value_numeric_type(value);
      if (numeric != SQLITE_INTEGER && numeric != SQLITE_FLOAT) return Mismatch(table, column, "wants a number");
      const double number = sqlite3_value_double(value);
      if (!std::isfinite(number)) return Mismatch(table, column, "wants a finite number");
      return record->SetNumber(n, number);
    }
    case ColumnKind::Date: {
      orval::Date date;
      if (type != SQLITE_TEXT || !DateOfText(text(), &date)) return Mismatch(table, column, "wants a date YYYY-MM-DD");
      return record->SetDate(n, date);
    }
    case ColumnKind::Logical: {
      const int numeric = sqlite3_value_numeric_type(value);
      if (numeric != SQLITE_INTEGER && numeric != SQLITE_FLOAT) return Mismatch(table, column, "wants 1 or 0");
      return record->SetLogical(n, sqlite3_value_double(value) != 0);
    }
    case ColumnKind::Blob: {
      const void* p = sqlite3_value_blob(value);
      return record->SetMemo(
          n, std::string_view(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    default: return orval::Status();
  }
}

// The values of argv (one a column, from argv[2]) set on record; for an UPDATE, only those the
// statement changes (SQLite marks the others unchanged). *deleted: what _deleted asks for.
orval::Status SetColumns(const OrvalTable* table, sqlite3_value** argv, bool update, orval::Record* record,
                         std::vector<uint16_t>* set, int* deleted) {
  *deleted = -1;
  for (size_t i = 0; i < table->columns.size(); ++i) {
    const Column& column = table->columns[i];
    sqlite3_value* value = argv[2 + i];
    if (update && sqlite3_value_nochange(value)) continue;
    if (column.kind == ColumnKind::Deleted) {
      if (sqlite3_value_type(value) != SQLITE_NULL) *deleted = sqlite3_value_int64(value) != 0 ? 1 : 0;
      continue;
    }
    if (column.kind == ColumnKind::LockInfo) continue;  // the driver stamps it
    if (orval::Status s = SetColumn(table, column, value, record); !s.ok()) return s;
    set->push_back(column.fieldNumber);
  }
  return orval::Status();
}

// What a rollback writes back: the fields an UPDATE set, with their values before it.
orval::Status RememberFields(orval::Cursor* writer, const std::vector<uint16_t>& fields, Undo* undo) {
  for (uint16_t n : fields) {
    orval::Value v;
    orval::Status s = writer->GetValue(n, &v);
    if (s.Is(orval::Code::ValueDoesNotFit)) continue;  // bytes no setter can write back
    if (!s.ok()) return s;
    undo->values.emplace_back(n, std::move(v));
  }
  return orval::Status();
}

orval::Status MarkDeleted(orval::Cursor* writer, bool deleted, OrvalTable* table) {
  if (writer->deleted() == deleted) return orval::Status();
  orval::Status s = deleted ? writer->Delete(Wait()) : writer->Recall(Wait());
  if (s.ok()) table->undo.push_back({deleted ? Undo::Kind::Delete : Undo::Kind::Recall, writer->recordNumber(), {}});
  return s;
}

orval::Status Insert(OrvalTable* table, orval::Cursor* writer, sqlite3_value** argv, sqlite3_int64* rowid) {
  if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
    return orval::Status(orval::Code::InvalidParameter, "a new record takes the next record number: give no rowid",
                         writer->properties().path);
  orval::Record record = writer->NewRecord();
  std::vector<uint16_t> set;
  int deleted = -1;
  if (orval::Status s = SetColumns(table, argv, false, &record, &set, &deleted); !s.ok()) return s;
  uint32_t number = 0;
  if (orval::Status s = writer->Append(record, &number, Wait()); !s.ok()) return s;
  table->undo.push_back({Undo::Kind::Append, number, {}});
  *rowid = number;
  return deleted == 1 ? MarkDeleted(writer, true, table) : orval::Status();
}

// Stands the writer on the record a rowid names.
orval::Status GoToRow(orval::Cursor* writer, sqlite3_value* rowid) {
  const sqlite3_int64 n = sqlite3_value_int64(rowid);
  if (n < 1 || n > UINT32_MAX)
    return orval::Status(orval::Code::NoCurrentRecord, "no such record", writer->properties().path);
  return writer->GoTo(static_cast<uint32_t>(n));
}

orval::Status Change(OrvalTable* table, orval::Cursor* writer, sqlite3_value** argv) {
  if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]) ||
      sqlite3_value_numeric_type(argv[1]) != SQLITE_INTEGER)
    return orval::Status(orval::Code::InvalidParameter, "a record's number is its place in the table: it cannot change",
                         writer->properties().path);
  if (orval::Status s = GoToRow(writer, argv[0]); !s.ok()) return s;
  orval::Record record;
  if (orval::Status s = writer->EditRecord(&record); !s.ok()) return s;
  std::vector<uint16_t> set;
  int deleted = -1;
  if (orval::Status s = SetColumns(table, argv, true, &record, &set, &deleted); !s.ok()) return s;
  if (!set.empty()) {
    Undo undo{Undo::Kind::Update, writer->recordNumber(), {}};
    if (orval::Status s = RememberFields(writer, set, &undo); !s.ok()) return s;
    if (orval::Status s = writer->Update(record, Wait()); !s.ok()) return s;
    table->undo.push_back(std::move(undo));
  }
  return deleted >= 0 ? MarkDeleted(writer, deleted == 1, table) : orval::Status();
}

// Writes one remembered value back.
orval::Status Restore(orval::Record* record, uint16_t n, const orval::Value& v, const orval::TextDecoder& decoder) {
  if (v.blank) return record->SetBlank(n);
  using T = orval::Value::Type;
  switch (v.type) {
    case T::Text: return record->SetText(n, decoder.ToUtf8(v.text));
    case T::Integer: return record->SetNumber(n, static_cast<double>(v.integer));
    case T::Float: return record->SetNumber(n, v.number);
    case T::Boolean: return record->SetLogical(n, v.boolean);
    case T::Date: return record->SetDate(n, v.date);
    case T::Blob:
    case T::Bytes: return record->SetMemo(n, v.text);
    default: return orval::Status();
  }
}

orval::Status TakeBack(OrvalTable* table, const Undo& undo) {
  orval::Cursor* writer = table->writer.get();
  if (orval::Status s = writer->GoTo(undo.record); !s.ok()) return s;
  switch (undo.kind) {
    case Undo::Kind::Append:
    case Undo::Kind::Recall: return writer->deleted() ? orval::Status() : writer->Delete(Wait());
    case Undo::Kind::Delete: return writer->deleted() ? writer->Recall(Wait()) : orval::Status();
    case Undo::Kind::Update: {
      const orval::TextDecoder* decoder = nullptr;
      if (orval::Status s = writer->GetDecoder(&decoder); !s.ok()) return s;
      orval::Record record;
      if (orval::Status s = writer->EditRecord(&record); !s.ok()) return s;
      for (const auto& [n, v] : undo.values)
        if (orval::Status s = Restore(&record, n, v, *decoder); !s.ok()) return s;
      return writer->Update(record, Wait());
    }
  }
  return orval::Status();
}

}  // namespace

int Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  if (table->args.readOnly) return ReportFailure(vtab, "the table is read only (readonly=1)", SQLITE_READONLY);
  orval::Cursor* writer = nullptr;
  orval::Status s = Writer(table, &writer);
  if (s.ok() && argc == 1) {
    s = GoToRow(writer, argv[0]);
    if (s.ok()) s = MarkDeleted(writer, true, table);
  } else if (s.ok() && static_cast<size_t>(argc) == table->columns.size() + 2) {
    s = sqlite3_value_type(argv[0]) == SQLITE_NULL ? Insert(table, writer, argv, rowid) : Change(table, writer, argv);
  } else if (s.ok()) {
    return ReportFailure(vtab, "the change has not a value for each column", SQLITE_INTERNAL);
  }
  if (s.Is(orval::Code::ValueDoesNotFit) || s.Is(orval::Code::InvalidType))
    return ReportFailure(vtab, s.ToString(), SQLITE_MISMATCH);
  if (s.Is(orval::Code::InvalidParameter)) return ReportFailure(vtab, s.ToString(), SQLITE_CONSTRAINT);
  return s.ok() ? SQLITE_OK : ReportFailure(vtab, s);
}

int Begin(sqlite3_vtab* vtab) {
  static_cast<OrvalTable*>(vtab)->undo.clear();
  static_cast<OrvalTable*>(vtab)->savepoints.clear();
  return SQLITE_OK;
}

int Sync(sqlite3_vtab*) { return SQLITE_OK; }

// The changes stay; the writer lets the table go.
int Commit(sqlite3_vtab* vtab) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  table->undo.clear();
  table->savepoints.clear();
  table->writer.reset();
  return SQLITE_OK;
}

// Takes back the changes after the first `keep`, newest first.
int TakeBackAfter(OrvalTable* table, size_t keep) {
  orval::Status failed;
  while (table->undo.size() > keep) {
    if (table->writer)
      if (orval::Status s = TakeBack(table, table->undo.back()); !s.ok() && failed.ok()) failed = s;
    table->undo.pop_back();
  }
  return failed.ok() ? SQLITE_OK : ReportFailure(table, failed);
}

int Rollback(sqlite3_vtab* vtab) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  const int rc = TakeBackAfter(table, 0);
  table->savepoints.clear();
  table->writer.reset();
  return rc;
}

// Savepoints, SQLite's own and those it opens for each statement of a longer transaction: each
// marks how many changes came before it.
int Savepoint(sqlite3_vtab* vtab, int n) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  if (n < 0) return SQLITE_OK;
  table->savepoints.resize(static_cast<size_t>(n) + 1, table->undo.size());
  table->savepoints[static_cast<size_t>(n)] = table->undo.size();
  return SQLITE_OK;
}

int Release(sqlite3_vtab* vtab, int n) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  if (n >= 0 && static_cast<size_t>(n) < table->savepoints.size()) table->savepoints.resize(static_cast<size_t>(n));
  return SQLITE_OK;
}

int RollbackTo(sqlite3_vtab* vtab, int n) {
  OrvalTable* table = static_cast<OrvalTable*>(vtab);
  if (n < 0 || static_cast<size_t>(n) >= table->savepoints.size()) return SQLITE_OK;
  const size_t keep = table->savepoints[static_cast<size_t>(n)];
  table->savepoints.resize(static_cast<size_t>(n) + 1);
  return TakeBackAfter(table, keep);
}

}  // namespace orvalsql
