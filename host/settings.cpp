/*
 * Keeps the engine's settings in one process-wide struct behind one mutex. Each setter and getter
 * takes the lock for a single field, so two calls in a row are not one atomic step.
 */
#include "settings.h"

#include <mutex>

namespace host {

namespace {

struct Settings {
  int16_t localShare = 1;
  int sharedDrive = -1;
  std::string userName;
};

std::mutex g_mutex;
Settings g_settings;

}  // namespace

void SetLocalShare(int16_t value) {
  std::lock_guard lock(g_mutex);
  g_settings.localShare = value;
}

int16_t LocalShare() {
  std::lock_guard lock(g_mutex);
  return g_settings.localShare;
}

void SetSharedDriveAnswer(int answer) {
  std::lock_guard lock(g_mutex);
  g_settings.sharedDrive = answer;
}

int SharedDriveAnswer() {
  std::lock_guard lock(g_mutex);
  return g_settings.sharedDrive;
}

void SetUserName(const std::string& name) {
  std::lock_guard lock(g_mutex);
  g_settings.userName = name;
}

std::string UserName() {
  std::lock_guard lock(g_mutex);
  return g_settings.userName;
}

void ResetSettings() {
  std::lock_guard lock(g_mutex);
  // The member initialisers are the one place the defaults are written, so a field added to
  // Settings is reset here too.
  g_settings = Settings{};
}

}  // namespace host
