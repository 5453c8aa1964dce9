// Locks on tables: how long a lock request waits, and what a lock list reports. Record and
// table locks are taken through a Cursor (cursor.h); they lie at the byte ranges other xBase
// programs lock (README, "Locking and sharing"), so ours and theirs exclude each other.
#pragma once
#include <cstdint>
#include <string>

#include "orval/export.h"

namespace orval {

struct LockOptions {
  static constexpr uint32_t kWaitForever = 0xFFFFFFFF;
  // How long to wait for a lock that another client or program holds: kWaitForever without
  // limit, 0 not at all, else that many milliseconds. A lock held by another client of this
  // process is refused at once (waiting in the process that holds it could never end).
  uint32_t waitMs = kWaitForever;
};

// One lock on a table and who holds it.
struct LockInfo {
  enum class Kind {
    Exclusive,  // the table is open exclusively
    Table,      // the table write lock
    Guard,      // the guard byte alone: a record lock being granted, or an append
    Mark,       // the mark byte alone: an append
    Record,     // records firstRecord .. lastRecord
  };
  enum class Holder {
    ThisClient,    // the client of the cursor asked
    OtherClient,   // another client of this engine (a database opened as its own client)
    OtherProgram,  // another process or program, as the operating system reports it
  };
  Kind kind = Kind::Record;
  Holder holder = Holder::OtherProgram;
  uint32_t firstRecord = 0;
  uint32_t lastRecord = 0;
  // Locks of this engine's clients: the user name and the client's 16-bit identifier that the
  // driver's lock list carries.
  std::string user;
  uint16_t client = 0;
  // Locks of other programs: the holding process where the system tells it (locks owned by a
  // process), else -1.
  int32_t pid = -1;
};

// "exclusive", "table", "guard", "mark", "record".
ORVAL_PUBLIC const char* LockKindName(LockInfo::Kind kind);
// "this client", "other client", "other program".
ORVAL_PUBLIC const char* LockHolderName(LockInfo::Holder holder);

}  // namespace orval
