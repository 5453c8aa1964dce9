// The engine: loads the storage driver, starts it with its configuration entries and shuts it
// down. Everything the orval program does goes through an Engine; a Database (a directory of
// tables, database.h) and its Cursors (open tables, cursor.h) are reached from it. Calls into
// one loaded driver are serialised, so an Engine may be used from several threads. One Engine
// can be started per process at a time, because the driver keeps module-wide state.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orval/callbacks.h"
#include "orval/capabilities.h"
#include "orval/export.h"
#include "orval/secret.h"
#include "orval/status.h"

namespace orval {

class Cursor;
class SecurityFile;

struct EngineOptions {
  // The engine configuration file; empty looks for the default one (README, "Configuration"),
  // and runs without configuration when there is none. A file named here must be readable.
  std::string configPath;
  // The driver module; empty takes liborvdrv01.so from the engine module's own directory.
  std::string driverPath;
  // The driver's start-up entries. A value given here replaces the configuration's.
  std::optional<std::string> localShare;    // "LOCAL SHARE": TRUE or FALSE
  std::optional<std::string> langDriver;    // "LANGDRIVER": a language driver name, or "ascii"
  std::optional<std::string> mdxBlockSize;  // "MDX BLOCK SIZE": bytes per MDX block
};

// What the started driver reports about itself.
struct DriverSettings {
  std::string typeName;       // "VELLO"
  std::string langDriver;     // the language driver it uses
  uint16_t langDriverId = 0;  // that driver's id byte
  uint16_t codePage = 0;      // and its code page
  int16_t localShare = -1;    // "LOCAL SHARE": -1 not given, 0 FALSE, 1 TRUE
  uint16_t mdxBlockSize = 0;  // "MDX BLOCK SIZE"
  uint16_t tableLevel = 0;    // the level new tables get unless told otherwise
  std::string driverPath;     // the module that was loaded
  std::string configPath;     // the configuration read, empty for none
};

class ORVAL_PUBLIC Engine {
 public:
  // Loads and starts the driver. The engine's own settings are set from the configuration's
  // [ENGINE] section, and those it does not give go back to their defaults. An Engine *engine
  // held is shut down first; on failure *engine stays empty.
  static Status Start(const EngineOptions& options, std::unique_ptr<Engine>* engine);
  // Where the engine looks for its configuration when none is named: $ORVAL_CONFIG, else
  // $XDG_CONFIG_HOME/orval/orval.ini, else ~/.config/orval/orval.ini.
  static std::string DefaultConfigPath();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Shuts the driver down if Shutdown() was not called.
  ~Engine();
  // Closes the cursors still open, shuts the driver down and unloads it; later calls answer
  // ErrInvalidState.
  Status Shutdown();

  const DriverSettings& settings() const { return settings_; }

  // The capability descriptors, through the driver's dispatch slots.
  Status GetDriverType(DriverType* out);
  Status GetTableType(uint16_t tableType, TableType* out);  // with the field types it offers
  Status GetFieldType(uint16_t tableType, uint16_t fieldType, FieldType* out);
  Status GetIndexType(uint16_t indexType, IndexType* out);
  // The extension of a file kind for a table whose data file has dataExtension (empty: the
  // default one).
  Status GetExtension(FileKind kind, const std::string& dataExtension, std::string* out);
  // All of the above: the driver type, every table type and every index type.
  Status GetCapabilities(Capabilities* out);

  // The handler for one kind of callback; an empty handler removes it.
  void SetCallback(CallbackKind kind, CallbackHandler handler);

  // The login the driver takes for protected tables, in place of asking through the Login
  // callback: user, group and password (each at most 31 characters, else
  // Code::InvalidParameter). A login the security file refuses is forgotten, and the callback
  // is asked. ClearLogin forgets it.
  Status SetLogin(const std::string& user, const std::string& group, const Secret& password);
  void ClearLogin();
  // The security file of every protected table; empty (the default): "DBSYSTEM.DB" in the
  // table's directory.
  Status SetSecurityFile(const std::string& path);

  // The session's remembered answers to input requests (the driver reads and sets them).
  uint32_t RememberedAnswers() const;
  void ForgetAnswers();

 private:
  // The loaded driver, the lock that serialises calls into it, the session, the callback
  // handlers and the open cursors (host/api/engine_impl.h).
  struct Impl;
  friend struct CallbackBridge;
  friend class Database;
  friend class Cursor;
  friend class Expression;
  friend class SecurityFile;
  friend class Index;
  Engine();
  Status Load(const EngineOptions& options);
  void Unload();
  // Runs the handler of the call's kind; false when there is none.
  bool Invoke(CallbackCall& call, uint16_t* answer);
  // A failure of the driver: its code with the file the driver reported, if any.
  Status DriverFailure(uint16_t code) const;
  // ErrInvalidState once shut down; else makes the client the current one (0: the engine's
  // own) and clears the error stack for the call to come.
  Status BeginDriverCall(uint32_t client = 0) const;

  std::unique_ptr<Impl> impl_;
  DriverSettings settings_;
};

}  // namespace orval
