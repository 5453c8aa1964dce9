/*
 * Keeps the list of commands and finds one by exact name or by likeness to a mistyped one. Each
 * Command adds its own address to a shared list while static objects are constructed, and the
 * lookups read that list later. The order of registration depends on the link, so the listing and
 * the nearest-name search work on a copy sorted by name.
 */
#include "command.h"

#include <algorithm>
#include <cstring>

namespace cli {
namespace {

std::vector<const Command*>& Registry() {
  // Being local to the function, the list is constructed at the first call, so a Command in any
  // source file can register whatever the order of static initialisation.
  static std::vector<const Command*> commands;
  return commands;
}

// Edits (insertions, deletions, changes and swaps of neighbours) that turn a into b.
size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. A swap looks
  // two rows back, so "udpate" is one edit from "update", not two.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

Command::Command(const char* n, const char* s, CommandMain m) : name(n), summary(s), main(m) {
  Registry().push_back(this);
}

std::vector<const Command*> Commands() {
  std::vector<const Command*> sorted = Registry();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command* a, const Command* b) { return std::strcmp(a->name, b->name) < 0; });
  return sorted;
}

const Command* FindCommand(std::string_view name) {
  for (const Command* c : Registry())
    if (name == c->name) return c;
  return nullptr;
}

const Command* NearestCommand(std::string_view name) {
  // Two edits are a near miss only for a name long enough that they leave most of it.
  const size_t allowed = name.size() > 4 ? 2 : 1;
  const Command* nearest = nullptr;
  // Starts one above the limit, so only a distance within it can win; on a tie the alphabetically
  // first command stays.
  size_t best = allowed + 1;
  for (const Command* c : Commands()) {
    const size_t d = Distance(name, c->name);
    if (d < best) {
      best = d;
      nearest = c;
    }
  }
  if (nearest) return nearest;
  const Command* prefixed = nullptr;
  for (const Command* c : Registry()) {
    // An empty name would be a prefix of every command, so it is passed over.
    if (name.empty() || std::string_view(c->name).substr(0, name.size()) != name) continue;
    if (prefixed) return nullptr;
    prefixed = c;
  }
  return prefixed;
}

}  // namespace cli
