/*
 * Finds directories through environment variables, with compiled-in defaults, and manages a
 * scratch directory that index fixtures can be copied into.
 */
#include "test_env.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testenv {

std::string FixturesDir() {
  const char* d = std::getenv("ORVAL_TEST_FIXTURES");
  return d ? d : ORVAL_DEFAULT_FIXTURES;
}

std::string BuildDir() {
  const char* d = std::getenv("ORVAL_BUILD_DIR");
  return d ? d : ORVAL_DEFAULT_BUILD_DIR;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orval-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure here instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void CopyIndexFixtures(const TempDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(FixturesDir() + "/index")) {
    const std::string ext = e.path().extension();
    if (ext == ".DBF" || ext == ".MDX" || ext == ".NDX")
      std::filesystem::copy_file(e.path(), dir.File(e.path().filename()));
  }
}

}  // namespace testenv
