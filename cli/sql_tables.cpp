/*
 * Collects the table files of a directory, sorts them and runs one CREATE VIRTUAL TABLE for each.
 * A file that cannot be attached adds a line to failures and the loop goes on; only an unreadable
 * directory makes the call fail. names and files grow together, so one index fits both.
 */
#include "sql_tables.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sql_exec.h"

namespace cli {
namespace {

constexpr char kExtension[] = ".dbf";
// sizeof counts the closing zero byte, so this is 4.
constexpr size_t kExtensionLength = sizeof kExtension - 1;

// A file named just ".dbf" is passed over, as it would leave an empty table name. stat follows
// links, so a link to a regular file counts.
bool IsTableFile(const std::string& dir, const std::string& name) {
  if (name.size() <= kExtensionLength || strcasecmp(name.c_str() + name.size() - kExtensionLength, kExtension) != 0)
    return false;
  struct stat st;
  return stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool AttachTables(sqlite3* db, const std::string& dir, const std::string& encoding, AttachedTables* tables,
                  std::string* error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    *error = dir + ": the directory cannot be read: " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> files;
  while (dirent* e = readdir(d))
    if (IsTableFile(dir, e->d_name)) files.emplace_back(e->d_name);
  closedir(d);
  // readdir gives no fixed order; sorting makes "A.dbf" come before "a.dbf" on every run.
  std::sort(files.begin(), files.end());

  for (const std::string& file : files) {
    const std::string name = file.substr(0, file.size() - kExtensionLength);
    const std::string path = dir + "/" + file;
    // SQL names ignore letter case: of two files whose names differ in case only, the first wins.
    auto same = [&](const std::string& made) { return strcasecmp(made.c_str(), name.c_str()) == 0; };
    // Only names that were attached are compared, so when the first of two such files fails, the
    // second is still tried.
    if (std::any_of(tables->names.begin(), tables->names.end(), same)) {
      tables->failures.push_back(name + " is not attached: SQL, which ignores letter case, has a table of that name (" +
                                 path + ")");
      continue;
    }
    std::string sql = "CREATE VIRTUAL TABLE temp." + SqlIdentifier(name) + " USING orval(" + SqlString(path);
    if (!encoding.empty()) sql += ", encoding=" + SqlString(encoding);
    sql += ")";
    std::string why;
    if (ExecSql(db, sql, &why)) {
      tables->names.push_back(name);
      tables->files.push_back(file);
    } else {
      tables->failures.push_back(name + " is not attached: " + why);
    }
  }
  return true;
}

}  // namespace cli
