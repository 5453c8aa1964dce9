// What the creation tests share: specs built in a line, the files of a directory, and the
// indexes of a created table as the driver reads them.
#pragma once
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orval/table_spec.h"

namespace createtest {

inline orval::FieldSpec F(const std::string& name, char type, uint16_t width = 0, uint16_t decimals = 0) {
  return orval::FieldSpec{name, type, width, decimals};
}

inline orval::TagSpec Tag(const std::string& name, const std::string& expression, const std::string& forCondition = "",
                          bool unique = false, bool descending = false) {
  return orval::TagSpec{name, expression, forCondition, unique, descending, ""};
}

// The names in a directory, sorted, "." and ".." left out.
inline std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace createtest
