// What the memo decision's actions share for their walks over a table's records (the records
// a reader may take, recordCount, which the file holds whole): the BLOB fields of each.
#pragma once
#include <cstdint>

#include "storage/dbf/dbf_file.h"

namespace dbf {

// Calls visit(offset) for the offset in the record of every memo, OLE and binary field, in
// field order; the first failure ends the walk.
template <typename Visit>
Result ForEachBlobField(const DbfFile* f, Visit&& visit) {
  for (uint16_t i = 0; i < f->fieldCount; ++i) {
    const uint16_t type = f->nativeDescs[i].type;
    if (type != PhysMemo && type != PhysOle && type != PhysBinary) continue;
    if (Result r = visit(f->nativeDescs[i].offset)) return r;
  }
  return 0;
}

}  // namespace dbf
