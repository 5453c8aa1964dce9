// Creating tables through dispatch slots 7 (a table) and 15 (a temporary table, opened): the
// specs become the engine's table description, index descriptions and option list.
#include <cctype>
#include <cstring>

#include "abi/byte_order.h"
#include "abi/field_types.h"
#include "abi/table_desc.h"
#include "cursor_internal.h"
#include "database_internal.h"
#include "file_names.h"
#include "index_desc.h"
#include "orval/database.h"

namespace orval {

namespace {

constexpr char kLockFieldName[] = "_VELLOLOCK";

// Only a is raised to upper case, so b must already be in capitals: "_vellolock" matches
// kLockFieldName.
bool SameAscii(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The engine's description of a new table, with the memory its pointers name.
struct Request {
  TableDesc table{};
  std::vector<FieldDesc> fields;
  std::vector<uint8_t> indexes;
  std::vector<FieldDesc> optionDescs;
  std::string optionRecord;

  // The offset is taken before the value is appended, and the NUL after each value is not counted
  // in its length. With "5" and then "1024", the descriptors hold offset 0, length 1 and offset 2,
  // length 4.
  void AddOption(const char* name, const std::string& value) {
    FieldDesc d{};
    d.number = static_cast<uint16_t>(optionDescs.size() + 1);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.offset = static_cast<uint16_t>(optionRecord.size());
    d.length = static_cast<uint16_t>(value.size());
    optionRecord += value;
    optionRecord += '\0';
    optionDescs.push_back(d);
  }
};

Status AddField(const FieldSpec& f, Request* q) {
  // Checked first, since the memcpy below copies the whole name; the zeroed descriptor supplies
  // the NUL bytes after it.
  if (!detail::TextFits(f.name, sizeof FieldDesc::name)) return detail::TextTooLong("the field name", f.name);
  FieldDesc d{};
  d.number = static_cast<uint16_t>(q->fields.size() + 1);
  std::memcpy(d.name, f.name.c_str(), f.name.size());
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
  // A lock field is asked for by the letter '_' or by a 'C' field with the reserved name in either
  // case; other fields get their type from the letter alone.
  d.type = letter == '_' || (letter == 'C' && SameAscii(f.name, kLockFieldName)) ? uint16_t{PhysLockInfo}
                                                                                 : TypeOfLetter(letter);
  if (d.type == 0 || d.type == PhysBytes)
    return Status(Code::UnknownPhysicalType,
                  std::string("the field type is not known: ") + f.type + " (" + f.name + ")");
  d.units1 = f.width;
  d.units2 = f.decimals;
  q->fields.push_back(d);
  return Status();
}

Status AddIndex(const TagSpec& t, Request* q) {
  uint8_t d[kIndexDescSize];
  if (Status s = detail::IndexDescOf(t, d); !s.ok()) return s;
  // Index descriptors lie back to back as raw bytes, so the nth, from 0, starts at n *
  // kIndexDescSize.
  q->indexes.insert(q->indexes.end(), d, d + sizeof d);
  return Status();
}

Status BuildRequest(const std::string& name, const TableSpec& spec, Request* q) {
  // An embedded NUL would end the name early for a reader of C strings; the length limit bounds
  // the copy below, which includes the terminator.
  if (name.size() > kMaxPath || name.find('\0') != std::string::npos) return Status(Code::InvalidFileName, {}, name);
  std::memcpy(q->table.name, name.c_str(), name.size() + 1);
  // The counts and the field numbers, which start at 1, are 16 bits wide.
  if (spec.fields.size() > 0xFFFF || spec.tags.size() > 0xFFFF)
    return Status(Code::TooManyFields, "too many fields or tags");
  for (const FieldSpec& f : spec.fields)
    if (Status s = AddField(f, q); !s.ok()) return s;
  for (const TagSpec& t : spec.tags)
    if (Status s = AddIndex(t, q); !s.ok()) return s;
  const CreateOptions& o = spec.options;
  // A zero or empty setting adds no option, so the driver is not told of it.
  if (o.level) q->AddOption(kCreateOptionLevel, std::to_string(o.level));
  if (o.mdxBlockSize) q->AddOption(kCreateOptionMdxBlockSize, std::to_string(o.mdxBlockSize));
  if (o.memoBlockSize) q->AddOption(kCreateOptionMemoBlockSize, std::to_string(o.memoBlockSize));
  if (!o.langDriver.empty()) q->AddOption(kCreateOptionLangDriver, o.langDriver);
  q->table.fieldCount = static_cast<uint16_t>(q->fields.size());
  // The pointers are taken once the vectors have stopped growing, since a push_back can move their
  // storage. The Request must then stay alive and unchanged until the driver call returns.
  q->table.fields = q->fields.data();
  q->table.indexCount = static_cast<uint16_t>(spec.tags.size());
  q->table.indexes = q->indexes.data();
  return Status();
}

}  // namespace

Status Database::CreateTable(const std::string& name, const TableSpec& spec, std::string* path) {
  if (path) path->clear();
  Request q;
  if (Status s = BuildRequest(name, spec, &q); !s.ok()) return s;
  // The driver gets the name as given in q.table; this full path serves the error status and *path
  // only.
  std::string full = FullPath(name);
  const size_t slash = full.rfind('/');
  // The dot is looked for after the last slash, so a dot in a directory does not count:
  // "/data.v1/items" becomes "/data.v1/items.DBF".
  if (full.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) full += ".DBF";
  // Held from BeginDriverCall until the driver's failure has been read, so that another call under
  // this mutex cannot come between.
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = engine_->BeginDriverCall(session_); !s.ok()) return s;
  const Result r = engine_->impl_->slots()->CreateTable(
      engine_->impl_->object, &object_->base, &q.table, static_cast<uint16_t>(q.optionDescs.size()),
      q.optionDescs.data(), q.optionRecord.data(), nullptr, spec.options.replace ? 1 : 0);
  if (r) {
    Status failed = engine_->DriverFailure(r);
    std::string message = failed.message();
    // Here this result gets a message that fits a creation; other results keep the driver's own.
    if (r == ErrFileAccess) message = "the table or its memo or production index file exists already";
    return Status(Code{r}, message, failed.path().empty() ? full : failed.path());
  }
  // Reports the name found on disk, or the composed path if the lookup fails. After a failure
  // *path stays empty.
  if (path) {
    std::string existing;
    *path = host::ResolveExisting(full.c_str(), &existing) == 0 ? existing : full;
  }
  return Status();
}

Status Database::CreateTemporaryTable(const TableSpec& spec, std::unique_ptr<Cursor>* cursor) {
  if (!cursor) return Status(Code::InvalidParameter);
  cursor->reset();
  Request q;
  // A temporary table has no name from the caller: the empty one passes the checks and leaves just
  // a NUL in the description.
  if (Status s = BuildRequest("", spec, &q); !s.ok()) return s;
  std::unique_ptr<Cursor> c;
  {
    std::lock_guard lock(engine_->impl_->mutex);
    if (Status s = engine_->BeginDriverCall(session_); !s.ok()) return s;
    void* adapter = nullptr;
    const Result r = engine_->impl_->slots()->CreateTempTable(engine_->impl_->object, &object_->base, &q.table,
                                                              static_cast<uint16_t>(q.optionDescs.size()),
                                                              q.optionDescs.data(), q.optionRecord.data(), &adapter);
    if (r) return engine_->DriverFailure(r);
    if (!adapter) return Status(Code::InvalidState, "the driver opened no cursor", q.table.name);
    // The Cursor takes the adapter while the mutex is still held; the block then ends and releases
    // it before Load runs.
    c.reset(new Cursor(this, adapter));
  }
  // If loading fails, c is destroyed on return and the caller's pointer stays null, as the reset
  // above left it.
  if (Status s = c->Load(); !s.ok()) return s;
  *cursor = std::move(c);
  return Status();
}

}  // namespace orval
