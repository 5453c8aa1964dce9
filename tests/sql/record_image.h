// Record images for the tables of the SQL tests, from their values: the flag, then each value
// blank-padded to its field's width, text on the right and numbers on the left.
#pragma once
#include <string>
#include <vector>

#include "dbf_writer.h"

inline std::string Image(const DbfSpec& spec, char flag, const std::vector<std::string>& values) {
  std::string image(1, flag);
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const DbfFieldSpec& f = spec.fields[i];
    std::string v = i < values.size() ? values[i] : "";
    const std::string pad(f.width > v.size() ? f.width - v.size() : 0, ' ');
    image += f.letter == 'N' || f.letter == 'F' ? pad + v : v + pad;
  }
  return image;
}
