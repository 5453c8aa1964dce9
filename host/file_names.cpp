/*
 * Turns a caller's name into a path spelled as the directory entries are, by walking it from left
 * to right. ResolveDirectories splits off the last component and fixes the spelling of each
 * directory before it, since the next one can only be looked up inside a correctly spelled parent.
 * The three public functions then treat the last component by their own rules: it must exist, may
 * be new, or is a pattern. Nothing is cached or locked, so an answer holds only as long as the
 * directories stay unchanged.
 */
#include "file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {
namespace {

// Only ASCII letters change; bytes of multi-byte characters must match exactly.
char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The size test must come first: std::equal reads as many characters from b as a has.
bool SameFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

bool MatchesFolded(const std::string& entry, const std::string& pattern) {
  return entry.size() == pattern.size() && std::equal(entry.begin(), entry.end(), pattern.begin(),
                                                      [](char e, char p) { return p == '?' || Fold(e) == Fold(p); });
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names in dir ("" for the working directory), sorted so that every choice is repeatable.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  // A directory that cannot be read looks empty, so names in it come out as missing.
  if (!d) return names;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

enum class Found { Exact, Unique, Missing, Ambiguous };

// Resolves one component inside dir (which ends with "/" or is empty) into *spelled.
Found Component(const std::string& dir, const std::string& name, std::string* spelled) {
  // An exact spelling wins before the scan, so "a.dbf" resolves even when "A.DBF" lies beside it.
  if (name == "." || name == ".." || Exists(dir + name)) {
    *spelled = name;
    return Found::Exact;
  }
  int matches = 0;
  for (const std::string& e : Entries(dir)) {
    if (!SameFolded(e, name)) continue;
    *spelled = e;
    ++matches;
  }
  return matches == 0 ? Found::Missing : matches == 1 ? Found::Unique : Found::Ambiguous;
}

struct Split {
  std::string dir;   // resolved directories, ending with "/", or empty
  std::string last;  // the last component as given
};

// Resolves every component but the last.
Result ResolveDirectories(const char* name, Split* out) {
  if (!name || !*name) return ErrInvalidFileName;
  // Looking one byte past the limit tells a name of just kMaxPath from a longer one without
  // reading further.
  size_t length = strnlen(name, kMaxPath + 1);
  if (length > kMaxPath) return ErrInvalidFileName;
  std::string path(name, length);
  std::replace(path.begin(), path.end(), '\\', '/');
  size_t slash = path.rfind('/');
  out->last = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name ending in a separator, such as "data/", has no last component.
  if (out->last.empty()) return ErrCannotOpen;
  out->dir.clear();
  if (slash == std::string::npos) return 0;
  // The trailing "/" is kept, so the find in the loop below always succeeds.
  std::string dirs = path.substr(0, slash + 1);
  size_t pos = 0;
  if (dirs[0] == '/') {
    out->dir.push_back('/');
    pos = 1;
  }
  while (pos < dirs.size()) {
    size_t next = dirs.find('/', pos);
    std::string component = dirs.substr(pos, next - pos);
    pos = next + 1;
    // Doubled separators, as in "a//b", collapse here.
    if (component.empty()) continue;
    std::string spelled;
    Found f = Component(out->dir, component, &spelled);
    if (f == Found::Missing || f == Found::Ambiguous) return ErrCannotOpen;
    out->dir += spelled + "/";
  }
  return 0;
}

Result Finish(const std::string& path, std::string* out) {
  if (path.size() > kMaxPath) return ErrInvalidFileName;
  *out = path;
  return 0;
}

bool HasLower(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
bool HasUpper(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A leading dot starts no extension: ".cfg" is all base, while "a.b.c" has the base "a.b".
std::string Base(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The new name spelled after the first sibling with the same base name: its base as it is, and
// the extension in the sibling's letter case when that is all lower or all upper.
std::string SpellLikeSibling(const std::string& dir, const std::string& name) {
  std::string base = Base(name);
  std::string ext = name.substr(base.size());
  for (const std::string& e : Entries(dir)) {
    std::string siblingBase = Base(e);
    if (!SameFolded(siblingBase, base)) continue;
    std::string siblingExt = e.substr(siblingBase.size());
    // With sibling "Customer.dbf", "CUSTOMER.MDX" splits into "CUSTOMER" and ".MDX" and becomes
    // "Customer.mdx". A sibling extension of mixed case, or without letters, leaves the new one as
    // given.
    if (HasLower(siblingExt) && !HasUpper(siblingExt)) {
      for (char& c : ext) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    } else if (HasUpper(siblingExt) && !HasLower(siblingExt)) {
      for (char& c : ext) c = Fold(c);
    }
    return siblingBase + ext;
  }
  return name;
}

}  // namespace

Result ResolveExisting(const char* name, std::string* path) {
  Split s;
  if (Result r = ResolveDirectories(name, &s)) return r;
  std::string spelled;
  Found f = Component(s.dir, s.last, &spelled);
  if (f == Found::Missing || f == Found::Ambiguous) return ErrCannotOpen;
  return Finish(s.dir + spelled, path);
}

Result ResolveForCreate(const char* name, std::string* path, bool* exists) {
  Split s;
  if (Result r = ResolveDirectories(name, &s)) return r;
  std::string spelled;
  Found f = Component(s.dir, s.last, &spelled);
  // With several candidates there is no telling which file is meant, so creation is refused and
  // *exists stays unset.
  if (f == Found::Ambiguous) return ErrCannotOpen;
  *exists = f != Found::Missing;
  // The sibling's spelling differs from the given name only in letter case, so it cannot hit an
  // entry that Component has just failed to find.
  if (f == Found::Missing) spelled = SpellLikeSibling(s.dir, s.last);
  return Finish(s.dir + spelled, path);
}

bool ExistsMatching(const char* pattern) {
  Split s;
  // Any failure to resolve the directories reads as no match.
  if (ResolveDirectories(pattern, &s)) return false;
  if (s.last.find('?') == std::string::npos) {
    std::string spelled;
    // Ambiguous counts as existing here, unlike in ResolveExisting.
    return Component(s.dir, s.last, &spelled) != Found::Missing;
  }
  for (const std::string& e : Entries(s.dir))
    if (MatchesFolded(e, s.last)) return true;
  return false;
}

}  // namespace host
