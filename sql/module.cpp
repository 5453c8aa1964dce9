// The module's method table and its registration. SQLite calls the methods from C: each runs
// behind a guard that turns a failed allocation into SQLITE_NOMEM, so no exception leaves the
// module.
#include <exception>
#include <new>

#include "orval_sql.h"
#include "vtab.h"

namespace orvalsql {
namespace {

template <auto Method>
struct Guarded;

template <typename... Args, int (*Method)(Args...)>
struct Guarded<Method> {
  static int Call(Args... args) noexcept {
    try {
      return Method(args...);
    } catch (const std::bad_alloc&) {
      return SQLITE_NOMEM;
    } catch (const std::exception&) {
      return SQLITE_ERROR;
    }
  }
};

constexpr sqlite3_module kModule = [] {
  sqlite3_module m{};
  m.iVersion = 2;
  m.xCreate = Guarded<Connect>::Call;
  m.xConnect = Guarded<Connect>::Call;
  m.xBestIndex = Guarded<BestIndex>::Call;
  m.xDisconnect = Guarded<Disconnect>::Call;
  m.xDestroy = Guarded<Disconnect>::Call;
  m.xOpen = Guarded<Open>::Call;
  m.xClose = Guarded<Close>::Call;
  m.xFilter = Guarded<Filter>::Call;
  m.xNext = Guarded<Next>::Call;
  m.xEof = Guarded<Eof>::Call;
  m.xColumn = Guarded<ColumnValue>::Call;
  m.xRowid = Guarded<Rowid>::Call;
  m.xRename = Guarded<Rename>::Call;
  m.xUpdate = Guarded<Update>::Call;
  m.xBegin = Guarded<Begin>::Call;
  m.xSync = Guarded<Sync>::Call;
  m.xCommit = Guarded<Commit>::Call;
  m.xRollback = Guarded<Rollback>::Call;
  m.xSavepoint = Guarded<Savepoint>::Call;
  m.xRelease = Guarded<Release>::Call;
  m.xRollbackTo = Guarded<RollbackTo>::Call;
  return m;
}();

}  // namespace

int RegisterOrvalModule(sqlite3* db, orval::Engine* engine) {
  return sqlite3_create_module_v2(db, "orval", &kModule, engine, nullptr);
}

}  // namespace orvalsql
