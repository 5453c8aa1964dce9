// Protected tables: the security file of a directory ("DBSYSTEM.DB") with its users, their
// groups, passwords and access levels, and the protection of a table (its group, the levels
// that may read, change, add and delete records, and each level's right on each field). Level
// 1 is the most privileged; a right given at level L is every level's from 1 to L. A
// SecurityFile opened with the administrator password manages users and protects tables; one
// opened without it (user mode) only checks a user. Passwords go in as Secrets and never come
// out. The protection is the files' obfuscation, not encryption (README, "Protected tables").
// A SecurityFile belongs to an Engine, which must outlive it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orval/engine.h"
#include "orval/export.h"
#include "orval/secret.h"
#include "orval/status.h"

namespace orval {

constexpr char kSecurityFileName[] = "DBSYSTEM.DB";
constexpr uint16_t kLevels = 8;

// Names and passwords as the security file holds them.
constexpr size_t kMaxUserName = 8;
constexpr size_t kMaxGroupName = 8;
constexpr size_t kMaxPassword = 16;
constexpr size_t kMaxFullName = 25;

struct User {
  uint16_t number = 0;   // the entry's number in the file
  std::string name;      // at most 8 characters
  std::string group;     // at most 8 characters
  std::string fullName;  // at most 25 characters
  uint16_t level = 0;    // 1..8
};

enum class FieldRight : uint16_t { None = 0, ReadOnly = 1, Full = 31 };

struct TableProtection {
  std::string group;  // empty: the table is not protected
  uint16_t readLevel = kLevels;
  uint16_t modifyLevel = kLevels;
  uint16_t insertLevel = kLevels;
  uint16_t deleteLevel = kLevels;
  // fieldRights[L - 1][k - 1]: the right of level L on field k. A table's protection holds
  // one per field; to Protect, a field past the end of a level's list has full rights.
  std::array<std::vector<FieldRight>, kLevels> fieldRights;
};

class ORVAL_PUBLIC SecurityFile {
 public:
  // The security file of a directory.
  static std::string PathIn(const std::string& directory);
  // Creates the file (never over an existing one) in administrator mode.
  static Status Create(Engine* engine, const std::string& path, const Secret& adminPassword, bool loginRequired,
                       std::unique_ptr<SecurityFile>* file);
  // Opens the file in administrator mode: Code::BadPassword unless the password is the
  // administrator's, all of it.
  static Status Open(Engine* engine, const std::string& path, const Secret& adminPassword,
                     std::unique_ptr<SecurityFile>* file);
  // Opens the file in user mode.
  static Status OpenForUser(Engine* engine, const std::string& path, std::unique_ptr<SecurityFile>* file);

  SecurityFile(const SecurityFile&) = delete;
  SecurityFile& operator=(const SecurityFile&) = delete;
  ~SecurityFile();
  // Closes the file (an administrator's close of a file without active users leaves only its
  // header); later calls answer Code::InvalidState.
  Status Close();

  const std::string& path() const { return path_; }
  bool administrator() const { return administrator_; }

  // Administrator mode (Code::NoTableRight otherwise). Code::UserExists for a user already in
  // the group; Code::BadPassword when no such user is found.
  Status AddUser(const User& user, const Secret& password);
  // Replaces the full name, level and password of the user of user.name and user.group.
  Status ChangeUser(const User& user, const Secret& password);
  Status RemoveUser(const std::string& name, const std::string& group);
  // Every active user, in the file's order.
  Status ListUsers(std::vector<User>* users);
  // Whether the file asks for a login, and setting that.
  Status IsLoginRequired(bool* required);
  Status SetLoginRequired(bool required);

  // Either mode: the user of name and group whose password this is (Code::BadPassword when
  // there is none), with their level.
  Status CheckUser(const std::string& name, const std::string& group, const Secret& password, User* user);

  // Administrator mode: the table becomes protected by the group (its group key, made from
  // the administrator password) with these levels and field rights, or keeps its group and
  // takes them. Code::TableShared while the table is open elsewhere.
  Status Protect(const std::string& tablePath, const TableProtection& protection);
  // Administrator mode: the table becomes plain again.
  Status Unprotect(const std::string& tablePath);
  // The table's protection: found with the administrator's group keys, or with the engine's
  // login in user mode. An unprotected table has an empty group.
  Status GetProtection(const std::string& tablePath, TableProtection* protection);

 private:
  friend class Engine;
  SecurityFile(Engine* engine, void* object, std::string path, bool administrator);
  static Status OpenObject(Engine* engine, const std::string& path, const Secret* adminPassword, bool create,
                           bool loginRequired, std::unique_ptr<SecurityFile>* file);
  Status Begin() const;
  Status Failure(uint16_t code) const;
  // Runs an operation of the driver's object under the Engine's lock; its failure as a Status.
  Status Run(const std::function<uint16_t(void* object)>& call);
  // Closes the object in the driver and leaves the engine's list; the Engine's lock is held.
  uint16_t CloseObject();

  Engine* engine_;
  void* object_;
  std::string path_;
  bool administrator_;
};

}  // namespace orval
