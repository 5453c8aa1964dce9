// How a failure reaches SQLite: the table's error message, and the SQLite code that says what
// kind of failure it is (a table held by another program is SQLITE_BUSY, one that cannot be
// found SQLITE_CANTOPEN).
#include "vtab.h"

namespace orvalsql {

int SqliteCode(const orval::Status& s) {
  using orval::Code;
  switch (s.code()) {
    case Code::FileLocked:
    case Code::LockedByOther:
    case Code::LockNotAvailable:
    case Code::TableShared:
    case Code::InUse: return SQLITE_BUSY;
    case Code::TableNotFound:
    case Code::CannotOpen:
    case Code::FileMissing:
    case Code::IndexNotFound: return SQLITE_CANTOPEN;
    case Code::NoMemory: return SQLITE_NOMEM;
    default: return SQLITE_ERROR;
  }
}

int ReportFailure(sqlite3_vtab* vtab, const std::string& message, int code) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
  return code;
}

int ReportFailure(sqlite3_vtab* vtab, const orval::Status& status) {
  return ReportFailure(vtab, status.ToString(), SqliteCode(status));
}

}  // namespace orvalsql
