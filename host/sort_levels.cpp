// The levels of sorted runs, merged like the digits of a counter in base fanIn, so that the
// number of runs, of files and of passes over the data stays logarithmic in the input.
#include "sort_internal.h"

namespace host::sort {

Result RunLevels::LevelAt(size_t index, Level** level) {
  while (levels_.size() <= index) levels_.push_back(std::make_unique<Level>());
  Level& l = *levels_[index];
  if (!l.file.created()) {
    if (Result r = l.file.Create()) return r;
  }
  *level = &l;
  return 0;
}

Result RunLevels::RunFile(TempFile** file) {
  Level* level = nullptr;
  if (Result r = LevelAt(0, &level)) return r;
  *file = &level->file;
  return 0;
}

Result RunLevels::AddRun(uint64_t offset, uint64_t count, uint8_t* arena) {
  Level& first = *levels_.front();
  first.runs.push_back(Run{&first.file, offset, count});
  for (size_t i = 0; i < levels_.size() && levels_[i]->runs.size() >= plan_.fanIn; ++i)
    if (Result r = MergeUp(i, arena)) return r;
  return 0;
}

// Merges every run of level `index` into one run at the end of the level above; the runs of
// a level are the latest input of all the levels from it upwards, so the order holds.
Result RunLevels::MergeUp(size_t index, uint8_t* arena) {
  Level* above = nullptr;
  if (Result r = LevelAt(index + 1, &above)) return r;
  Level& level = *levels_[index];
  const uint64_t offset = above->file.size();
  uint64_t count = 0;
  for (const Run& run : level.runs) count += run.count;
  EntryWriter writer(arena + plan_.fanIn * plan_.ioBytes, plan_.ioBytes, order_.entrySize(),
                     EntrySink{nullptr, &above->file});
  if (Result r = MergeRuns(level.runs, order_, plan_, arena, &writer)) return r;
  level.runs.clear();
  if (Result r = level.file.Clear()) return r;
  above->runs.push_back(Run{&above->file, offset, count});
  return 0;
}

size_t RunLevels::RunCount() const {
  size_t n = 0;
  for (const auto& level : levels_) n += level->runs.size();
  return n;
}

Result RunLevels::MergeAll(uint8_t* arena, EntryWriter* writer) {
  for (size_t i = 0; i < levels_.size() && RunCount() > plan_.fanIn; ++i)
    if (!levels_[i]->runs.empty())
      if (Result r = MergeUp(i, arena)) return r;
  std::vector<Run> runs;
  for (size_t i = levels_.size(); i-- > 0;) runs.insert(runs.end(), levels_[i]->runs.begin(), levels_[i]->runs.end());
  return MergeRuns(runs, order_, plan_, arena, writer);
}

}  // namespace host::sort
