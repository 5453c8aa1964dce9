// The capability descriptors, asked of the driver through dispatch slots 0-4 and decoded.
#include <cstring>

#include "abi/capability_records.h"
#include "engine_impl.h"

namespace orval {
namespace {

static_assert(static_cast<uint16_t>(FileKind::Data) == FileKindData &&
              static_cast<uint16_t>(FileKind::Index) == FileKindIndex &&
              static_cast<uint16_t>(FileKind::Memo) == FileKindMemo);

// The longest data extension GetExtension accepts; the driver's answer never grows it.
constexpr size_t kMaxExtension = 255;
// Index-type engine word that marks a type kept up to date with its table, in the table's
// production index.
constexpr size_t kIndexWordMaintained = 3;
// The descriptor lists are short; a driver that offers more than this is not believed.
constexpr uint16_t kMaxDescriptors = 255;

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

std::string LogicalTypeName(uint16_t type, uint16_t subtype) {
  switch (type) {
    case LogText: return "text";
    case LogDate: return "date";
    case LogBlob:
      switch (subtype) {
        case BlobMemo: return "memo";
        case BlobOle: return "ole";
        case BlobBinary: return "binary";
      }
      return "blob";
    case LogBoolean: return "boolean";
    case LogInt16: return "int16";
    case LogInt32: return "int32";
    case LogFloat: return "float";
    case LogBytes: return "bytes";
    case LogLockInfo: return "lockinfo";
  }
  return "type " + std::to_string(type);
}

Status Engine::GetDriverType(DriverType* out) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = BeginDriverCall(); !s.ok()) return s;
  DriverTypeDesc d{};
  if (Result r = impl_->slots()->GetDriverType(impl_->object, &d)) return DriverFailure(r);
  out->name = Text(d.typeName);
  out->description = Text(d.description);
  out->databaseType = Text(d.databaseType);
  return Status();
}

Status Engine::GetFieldType(uint16_t tableType, uint16_t fieldType, FieldType* out) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = BeginDriverCall(); !s.ok()) return s;
  FieldTypeDesc d{};
  if (Result r = impl_->slots()->GetFieldType(impl_->object, tableType, fieldType, 0, &d)) return DriverFailure(r);
  out->number = d.number;
  out->name = Text(d.name);
  out->description = Text(d.description);
  out->physicalType = d.physicalType;
  out->logicalType = d.logicalType;
  out->logicalSubtype = d.logicalSubtype;
  out->minWidth = d.minWidth;
  out->maxWidth = d.maxWidth;
  out->maxDecimals = d.maxDecimals;
  return Status();
}

// The field types are numbered from 1; those a table type does not offer answer ErrInvalidType
// and are left out, until as many as the table type announces are found.
Status Engine::GetTableType(uint16_t tableType, TableType* out) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = BeginDriverCall(); !s.ok()) return s;
  TableTypeDesc d{};
  if (Result r = impl_->slots()->GetTableType(impl_->object, tableType, &d)) return DriverFailure(r);
  out->number = d.type;
  out->name = Text(d.name);
  out->description = Text(d.description);
  out->storage = Text(d.storage);
  out->tableLevel = d.tableLevel;
  out->maxRecordLength = d.maxRecordLength;
  out->maxFields = d.maxFields;
  out->maxFieldNameLength = d.maxFieldNameLength;
  out->fieldTypes.clear();
  for (uint16_t f = 1; f <= kMaxDescriptors && out->fieldTypes.size() < d.fieldTypeCount; ++f) {
    FieldType t;
    Status s = GetFieldType(tableType, f, &t);
    if (s.Is(Code::InvalidType)) continue;
    if (!s.ok()) return s;
    out->fieldTypes.push_back(std::move(t));
  }
  return Status();
}

Status Engine::GetIndexType(uint16_t indexType, IndexType* out) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = BeginDriverCall(); !s.ok()) return s;
  IndexTypeDesc d{};
  if (Result r = impl_->slots()->GetIndexType(impl_->object, indexType, &d)) return DriverFailure(r);
  out->number = d.type;
  out->name = Text(d.name);
  out->description = Text(d.description);
  out->method = Text(d.method);
  out->maintained = d.engineWords[kIndexWordMaintained] != 0;
  // A maintained index lives in the table's production index file; another one in a file of
  // its own, whose extension is the type's name.
  if (out->maintained) return GetExtension(FileKind::Index, "", &out->extension);
  out->extension = out->name;
  return Status();
}

Status Engine::GetExtension(FileKind kind, const std::string& dataExtension, std::string* out) {
  std::lock_guard lock(impl_->mutex);
  if (Status s = BeginDriverCall(); !s.ok()) return s;
  if (dataExtension.size() > kMaxExtension || dataExtension.find('\0') != std::string::npos)
    return Status(Code::InvalidParameter, "the extension is too long");
  char ext[kMaxExtension + 1] = {};
  std::memcpy(ext, dataExtension.data(), dataExtension.size());
  uint16_t kindCode = 0;
  if (Result r = impl_->slots()->GetExtension(impl_->object, static_cast<uint16_t>(kind), &kindCode, ext))
    return DriverFailure(r);
  *out = std::string(ext, strnlen(ext, sizeof ext));
  return Status();
}

// Table and index types are numbered from 1; the first number the driver refuses ends the list.
Status Engine::GetCapabilities(Capabilities* out) {
  std::lock_guard lock(impl_->mutex);
  *out = Capabilities{};
  if (Status s = GetDriverType(&out->driver); !s.ok()) return s;
  if (Status s = GetExtension(FileKind::Data, "", &out->extensions.data); !s.ok()) return s;
  if (Status s = GetExtension(FileKind::Index, "", &out->extensions.index); !s.ok()) return s;
  if (Status s = GetExtension(FileKind::Memo, "", &out->extensions.memo); !s.ok()) return s;
  for (uint16_t n = 1; n <= kMaxDescriptors; ++n) {
    TableType t;
    Status s = GetTableType(n, &t);
    if (s.Is(Code::InvalidType)) break;
    if (!s.ok()) return s;
    out->tableTypes.push_back(std::move(t));
  }
  for (uint16_t n = 1; n <= kMaxDescriptors; ++n) {
    IndexType t;
    Status s = GetIndexType(n, &t);
    if (s.Is(Code::InvalidType)) break;
    if (!s.ok()) return s;
    out->indexTypes.push_back(std::move(t));
  }
  return Status();
}

}  // namespace orval
