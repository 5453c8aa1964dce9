// A database: a directory of tables, opened through a started Engine. Table names are taken
// relative to the directory (an absolute path stays as it is) and open as Cursors. The Engine
// must outlive its Databases, and a Database the Cursors opened through it.
#pragma once
#include <memory>
#include <string>

#include "orval/cursor.h"
#include "orval/engine.h"
#include "orval/export.h"
#include "orval/status.h"

namespace orval {

struct OpenOptions {
  bool readOnly = false;
  bool exclusive = false;  // no other program or cursor may open the table meanwhile
};

class ORVAL_PUBLIC Database {
 public:
  // ErrCannotOpen when directory is not a directory.
  static Status Open(Engine* engine, const std::string& directory, std::unique_ptr<Database>* database);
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
  // How many cursors besides one of our own have the table open.
  Status CountOtherUsers(const std::string& name, uint16_t* count);

 private:
  struct Object;
  friend class Cursor;
  Database(Engine* engine, std::string directory);

  Engine* engine_;
  std::string directory_;
  std::unique_ptr<Object> object_;
};

}  // namespace orval
