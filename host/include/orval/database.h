// A database: a directory of tables, opened through a started Engine. Table names are taken
// relative to the directory (an absolute path stays as it is) and open as Cursors. The Engine
// must outlive its Databases, and a Database the Cursors opened through it. A database's
// cursors are one client of the driver: the engine's own unless the database is opened as a
// client of its own, whose locks then conflict with the other clients' as two programs' would.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/engine.h"
#include "orval/export.h"
#include "orval/locks.h"
#include "orval/status.h"
#include "orval/table_spec.h"

namespace orval {

struct DatabaseOptions {
  bool ownClient = false;  // a client of the driver of its own, with its own lock wait
};

struct OpenOptions {
  bool readOnly = false;
  bool exclusive = false;  // no other program or cursor may open the table meanwhile
};

class ORVAL_PUBLIC Database {
 public:
  // ErrCannotOpen when directory is not a directory.
  static Status Open(Engine* engine, const std::string& directory, std::unique_ptr<Database>* database,
                     const DatabaseOptions& options = {});
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // The directory's full path.
  const std::string& directory() const { return directory_; }
  // The full path of a table or file name of this database.
  std::string FullPath(const std::string& name) const;

  // Opens a table ("DBF" is added to a name without an extension) as a cursor in natural
  // order, before its first record.
  Status OpenTable(const std::string& name, const OpenOptions& options, std::unique_ptr<Cursor>* cursor);
  // Creates an empty table ("DBF" is added to a name without an extension) with its memo file when
  // a field needs one, its production index with the tags of spec.tags that name no file, and
  // the other index files they name. Code::FileAccess when the table or one of its memo and
  // production index files exists (without options.replace); the driver's codes for fields,
  // tags and options it refuses (Code::FieldTooWide, Code::BadIndexDesc, Code::InvalidParameter
  // ...). A creation that fails leaves no file it made. path (may be null) gets the table's full
  // path.
  Status CreateTable(const std::string& name, const TableSpec& spec, std::string* path = nullptr);
  // Creates a temporary table (a name from "TEMP000" that no file has) and opens it exclusively;
  // its files are removed when the cursor closes.
  Status CreateTemporaryTable(const TableSpec& spec, std::unique_ptr<Cursor>* cursor);
  // Removes a table's file with its memo file and production index; removed (may be null) gets
  // their full paths. Code::TableNotFound when the table file does not exist, Code::HeaderCorrupt
  // when it is not a table, Code::FileLocked while a cursor or another program has it open.
  Status DropTable(const std::string& name, std::vector<std::string>* removed = nullptr);

  // How many cursors besides one of our own have the table open.
  Status CountOtherUsers(const std::string& name, uint16_t* count);

  // The locks other processes and programs hold on a table file right now, asked of the
  // operating system without taking any and without opening the table ("DBF" is added to a
  // name without an extension when the name itself is no file). Locks of this process are
  // left out. ErrCannotOpen when the file cannot be read. path (may be null) gets the full path
  // of the file asked about.
  Status ProbeLocks(const std::string& name, std::vector<LockInfo>* locks, std::string* path = nullptr);

 private:
  struct Object;
  friend class Cursor;
  Database(Engine* engine, std::string directory, uint32_t session);

  Engine* engine_;
  std::string directory_;
  std::unique_ptr<Object> object_;
  uint32_t session_;  // the client of its cursors; 0: the engine's
};

}  // namespace orval
