// Shared helpers of the test programs: where fixtures and build outputs are, and scratch
// directories that clean themselves up.
#pragma once
#include <string>

namespace testenv {

// tests/fixtures of the source tree.
std::string FixturesDir();
// The build tree's root (its lib/ holds the modules, bin/ the programs).
std::string BuildDir();

class TempDir;
// Copies the tables and index files of tests/fixtures/index (DBF, MDX, NDX) into dir.
void CopyIndexFixtures(const TempDir& dir);

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testenv
