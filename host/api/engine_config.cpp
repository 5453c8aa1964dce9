/*
 * Finds and loads the configuration file, applies the engine's own settings from it and collects
 * the driver's start-up entries. LoadConfiguration picks the file, replaces the configuration the
 * host holds and passes control to ApplyEngineSettings, which sets process-wide values.
 * BuildStartupEntries reads from that same held configuration, so it has to run after
 * LoadConfiguration. Errors come back as a Status, and settings applied before the faulty entry
 * stay in force until the next load resets them.
 */
#include "engine_config.h"

#include <sys/stat.h>

#include <cstdlib>

#include "abi/ini_file.h"
#include "config.h"
#include "settings.h"
#include "sort.h"

extern "C" void OrvalSetCacheLimitKb(uint32_t kb);

namespace orval::detail {
namespace {

constexpr char kDefaultLangDriver[] = "VL437US0";

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An unset variable and an empty one give the same answer, "".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "LOCAL SHARE" of [ENGINE]: what EngineGetLocalShare answers. "LANGDRIVER": the engine's
// default language driver; "ascii" keeps the default one, which then calls itself "ascii".
// "CACHE SIZE": the block cache's limit in KB. "SORT MEMORY": the sort's memory budget in KB.
Status ApplyEngineSettings(const std::string& path) {
  // Everything goes back to its default first, so that an entry missing from this file does not
  // keep the value of an earlier load.
  host::ResetSettings();
  host::SetDefaultLangDriver(kDefaultLangDriver, false);
  OrvalSetCacheLimitKb(0);
  OrvalSetSortMemoryKb(0);
  for (const host::ConfigEntry& e : host::ConfigSection(host::kEngineSection)) {
    if (ini::SameName(e.key, "SORT MEMORY")) {
      char* end = nullptr;
      unsigned long kb = std::strtoul(e.value.c_str(), &end, 10);
      // *end catches trailing text: "64K" stops at the K and is refused. An empty value would pass
      // that test and needs its own. "-1" wraps to the largest unsigned long and fails the upper
      // limit, which also keeps the cast below within 32 bits.
      if (e.value.empty() || *end != 0 || kb == 0 || kb > host::sort::kMaxSortMemoryKb)
        return Status(Code::BadConfigValue, "[ENGINE] SORT MEMORY must be a number of KB from 1 to 4194304", path);
      OrvalSetSortMemoryKb(static_cast<uint32_t>(kb));
    } else if (ini::SameName(e.key, "CACHE SIZE")) {
      char* end = nullptr;
      unsigned long kb = std::strtoul(e.value.c_str(), &end, 10);
      if (e.value.empty() || *end != 0 || kb == 0 || kb > 4u * 1024 * 1024)
        return Status(Code::BadConfigValue, "[ENGINE] CACHE SIZE must be a number of KB from 1 to 4194304", path);
      OrvalSetCacheLimitKb(static_cast<uint32_t>(kb));
    } else if (ini::SameName(e.key, "LOCAL SHARE")) {
      if (ini::SameName(e.value, "TRUE"))
        host::SetLocalShare(1);
      else if (ini::SameName(e.value, "FALSE"))
        host::SetLocalShare(0);
      else
        return Status(Code::BadConfigValue, "[ENGINE] LOCAL SHARE must be TRUE or FALSE", path);
    } else if (ini::SameName(e.key, "LANGDRIVER")) {
      if (ini::SameName(e.value, "ascii")) {
        host::SetDefaultLangDriver(kDefaultLangDriver, true);
        continue;
      }
      uint32_t ld = 0;
      // Opened only to prove that the driver exists, and closed again at once; the setting keeps
      // the name.
      if (host::EngineLdOpen(e.value.c_str(), &ld) != 0)
        return Status(Code::BadConfigValue, "[ENGINE] LANGDRIVER names no language driver", path);
      host::EngineLdClose(&ld);
      host::SetDefaultLangDriver(e.value, false);
    }
  }
  return Status();
}

}  // namespace

// The first of these that is set and not empty decides: ORVAL_CONFIG as a whole path,
// XDG_CONFIG_HOME, HOME. HOME=/home/u gives "/home/u/.config/orval/orval.ini"; with none of them
// the result is empty.
std::string DefaultConfigPath() {
  std::string named = Env("ORVAL_CONFIG");
  if (!named.empty()) return named;
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = Env("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/orval/orval.ini";
}

Status LoadConfiguration(const EngineOptions& options, std::string* used) {
  used->clear();
  host::ClearConfig();
  std::string path = options.configPath;
  if (path.empty()) {
    std::string fallback = DefaultConfigPath();
    // $ORVAL_CONFIG names a file that must be there; the per-user default may be absent.
    if (!Env("ORVAL_CONFIG").empty() || (!fallback.empty() && IsFile(fallback))) path = fallback;
  }
  if (!path.empty()) {
    if (!IsFile(path) || host::LoadConfig(path) != 0)
      return Status(Code::CannotOpen, "the configuration file cannot be read", path);
    *used = path;
  }
  // Runs without a file too: the held configuration is then empty and the defaults are set.
  return ApplyEngineSettings(path);
}

Status BuildStartupEntries(const EngineOptions& options, StartupEntries* entries) {
  for (const host::ConfigEntry& e : host::ConfigSection(host::kStartupSection))
    if (!entries->Set(e.key, e.value))
      return Status(Code::BadConfigValue, "the start-up entry '" + e.key + "' is too long");
  const std::pair<const char*, const std::optional<std::string>*> given[] = {
      {"LOCAL SHARE", &options.localShare},
      {"LANGDRIVER", &options.langDriver},
      {"MDX BLOCK SIZE", &options.mdxBlockSize},
  };
  // The options go in after the configuration's entries, to override them. An option that was not
  // given leaves the entry alone, while one given as an empty string is still set.
  for (const auto& [name, value] : given)
    if (*value && !entries->Set(name, **value))
      return Status(Code::BadConfigValue, std::string("the value of ") + name + " is too long");
  return Status();
}

}  // namespace orval::detail
