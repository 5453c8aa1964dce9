/*
 * Counts the users of one process-wide engine under a mutex, so that the first acquire starts it
 * and the last release destroys it; an engine the caller supplies bypasses both count and lock.
 */
#include "engine_share.h"

#include <memory>
#include <mutex>

namespace orvalsql {
namespace {

struct SharedEngine {
  std::mutex mutex;
  std::unique_ptr<orval::Engine> engine;
  unsigned users = 0;
};

SharedEngine& Shared() {
  static SharedEngine shared;
  return shared;
}

}  // namespace

orval::Status AcquireEngine(orval::Engine* given, orval::Engine** engine) {
  if (given) {
    *engine = given;
    return orval::Status();
  }
  SharedEngine& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (!shared.engine) {
    if (orval::Status s = orval::Engine::Start({}, &shared.engine); !s.ok()) return s;
  }
  // Counted only after a successful start, so a caller whose acquire failed must not release.
  ++shared.users;
  *engine = shared.engine.get();
  return orval::Status();
}

void ReleaseEngine(orval::Engine* given) {
  if (given) return;
  SharedEngine& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (shared.users == 0 || --shared.users > 0) return;
  // The Engine's destructor shuts the driver down and unloads it.
  shared.engine.reset();
}

}  // namespace orvalsql
