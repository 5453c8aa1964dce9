// A database: the engine object through which the driver expands table names, over a directory.
#include "orval/database.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "abi/engine_database.h"
#include "abi/engine_services.h"
#include "cursor_internal.h"
#include "database_internal.h"
#include "sessions.h"

namespace orval {

// The driver passes back the address of base. As base is the first member of Object, that address
// is also the Object's, and owner leads from there to the Database. base must therefore stay
// first.
Result Database::Object::ExpandName(EngineDatabase* db, const char* name, char* out) {
  if (!name || !out) return ErrInvalidParameter;
  std::string path = reinterpret_cast<Object*>(db)->owner->FullPath(name);
  // A path of exactly kMaxPath characters passes, so out must have room for kMaxPath + 1 bytes,
  // the terminator included.
  if (path.size() > kMaxPath) return ErrInvalidFileName;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

Database::Database(Engine* engine, std::string directory, uint32_t session)
    : engine_(engine), directory_(std::move(directory)), object_(std::make_unique<Object>()), session_(session) {
  // Static, because base.ops keeps pointing at the table after the constructor returns. The
  // entries not set here stay zero.
  static constexpr EngineDatabaseOps kOps = [] {
    EngineDatabaseOps ops{};
    ops.ExpandName = Object::ExpandName;
    return ops;
  }();
  object_->base.ops = &kOps;
  object_->owner = this;
}

Database::~Database() {
  // Session 0 means that Open created none and the calls ran under the engine's session, which the
  // Engine destroys itself.
  if (session_) host::DestroySession(session_);
}

Status Database::Open(Engine* engine, const std::string& directory, std::unique_ptr<Database>* database,
                      const DatabaseOptions& options) {
  if (!engine || !database) return Status(Code::InvalidParameter);
  database->reset();
  std::string dir = directory.empty() ? "." : directory;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Status(Code::CannotOpen, "the database directory does not exist", dir);
  // Full paths, so that what the driver reports names the file wherever it is read.
  char* full = realpath(dir.c_str(), nullptr);
  if (!full) return Status(Code::CannotOpen, "the database directory cannot be resolved", dir);
  // dir takes its own copy before the buffer that realpath allocated is freed.
  dir = full;
  free(full);
  database->reset(new Database(engine, dir, options.ownClient ? host::CreateSession() : 0));
  return Status();
}

// A name that starts with "/" is returned as it is. In directory "/data" the name "a" gives
// "/data/a"; the root is handled apart so that it gives "/a" and not "//a".
std::string Database::FullPath(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return directory_ == "/" ? "/" + name : directory_ + "/" + name;
}

Status Database::OpenTable(const std::string& name, const OpenOptions& options, std::unique_ptr<Cursor>* cursor) {
  if (!cursor) return Status(Code::InvalidParameter);
  cursor->reset();
  std::unique_ptr<Cursor> c;
  {
    // Held over the call and the reading of its errors, since another call would clear the error
    // stack. The block ends before Load runs.
    std::lock_guard lock(engine_->impl_->mutex);
    if (Status s = engine_->BeginDriverCall(session_); !s.ok()) return s;
    // c_str() stops at the first NUL, so without this test a name "a", NUL, "b" would reach the
    // driver as "a".
    if (name.empty() || name.find('\0') != std::string::npos) return Status(Code::InvalidFileName, {}, name);
    void* adapter = nullptr;
    // Opened with physical values first: the descriptors the cursor reads at load are the
    // table's own; Load then turns to the engine's value types.
    Result r =
        engine_->impl_->slots()->OpenTable(engine_->impl_->object, &object_->base, name.c_str(), "VELLO", "", "", 0,
                                           options.readOnly ? 1 : 0, options.exclusive ? 1 : 0, 0, 0, 0, &adapter);
    if (r) {
      Status failed = engine_->DriverFailure(r);
      return Status(Code{r}, failed.message(), failed.path().empty() ? FullPath(name) : failed.path());
    }
    if (!adapter) return Status(Code::InvalidState, "the driver opened no cursor", FullPath(name));
    c.reset(new Cursor(this, adapter));
  }
  // On failure c is destroyed here and *cursor stays empty, as it was reset above.
  if (Status s = c->Load(); !s.ok()) return s;
  *cursor = std::move(c);
  return Status();
}

Status Database::CountOtherUsers(const std::string& name, uint16_t* count) {
  if (!count) return Status(Code::InvalidParameter);
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = engine_->BeginDriverCall(session_); !s.ok()) return s;
  if (Result r = engine_->impl_->slots()->CountOtherUsers(engine_->impl_->object, &object_->base, name.c_str(), count))
    return engine_->DriverFailure(r);
  return Status();
}

}  // namespace orval
