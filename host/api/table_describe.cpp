// The structure of an open table as a TableSpec that creates an empty table like it.
#include "orval/cursor.h"
#include "orval/index.h"
#include "orval/table_spec.h"

namespace orval {

Status DescribeTable(Cursor& cursor, TableSpec* spec) {
  if (!spec) return Status(Code::InvalidParameter);
  *spec = TableSpec{};
  for (const Field& f : cursor.fields()) spec->fields.push_back(FieldSpec{f.name, f.letter, f.width, f.decimals});
  const TableProperties& p = cursor.properties();
  spec->options.level = p.level >= 3 && p.level <= 5 ? p.level : 0;
  spec->options.langDriver = p.languageDriver;
  TableHeader header;
  if (Status s = cursor.ReadHeader(&header); !s.ok()) return s;
  if (!header.productionIndex) return Status();
  std::unique_ptr<Index> index;
  if (Status s = Index::Open(cursor, "", &index); !s.ok()) return s;
  // A creation adds the tags from the last to the first: listed from the end, they come back in
  // the order they have.
  for (auto t = index->tags().rbegin(); t != index->tags().rend(); ++t) {
    spec->tags.push_back(TagSpec{t->name, t->keyExpression, t->forExpression, t->unique, t->descending, ""});
    spec->options.mdxBlockSize = t->blockSize;
  }
  return Status();
}

}  // namespace orval
