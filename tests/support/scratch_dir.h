// A fresh scratch directory for programs that run outside the test harness (fuzz targets,
// benchmarks): made with mkdtemp under $TMPDIR, or /tmp when that is not set. The caller removes it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

// The directory's path; aborts when none can be made, since nothing can run without it.
inline std::string MakeScratchDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) abort();
  return pattern;
}
