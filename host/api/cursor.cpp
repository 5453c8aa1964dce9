// A cursor's life and what it tells about its table: loading the properties and field
// descriptors at open, the header bytes, properties by id, soft delete, counts and close.
#include "orval/cursor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "abi/dbf_header.h"
#include "abi/field_types.h"
#include "cursor_internal.h"
#include "lgx01.h"

namespace orval {
namespace {

template <size_t N>
std::string Text(const char (&field)[N]) {
  // A name that fills its array has no closing zero; strnlen stops at the array's end, so it is
  // still read within bounds.
  return std::string(field, strnlen(field, N));
}

std::string Text(const std::vector<uint8_t>& bytes) {
  const char* p = reinterpret_cast<const char*>(bytes.data());
  return std::string(p, strnlen(p, bytes.size()));
}

// A header byte as people read it: 0x7B.
std::string HexByte(uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // For 123, 123 >> 4 is 7 and 123 & 15 is 11, which pick '7' and 'B'.
  return std::string("0x") + kDigits[b >> 4] + kDigits[b & 15];
}

// The stored letter, but '_' for the lock field and '?' for a code without one.
char DisplayLetter(uint16_t physicalType) {
  if (physicalType == PhysLockInfo) return '_';
  const char letter = TypeLetter(physicalType);
  return letter ? letter : '?';
}

// Byte 31 of each field descriptor marks a field with a tag in the production index. The
// driver keeps the flags to itself, so they are read from the file, checked against the header
// length it gives.
void ReadTagFlags(const std::string& path, uint16_t headerLength, std::vector<Field>* fields) {
  // If the file cannot be opened or read in full, the tagged flags stay as Load left them and
  // nothing is reported, so the table still opens.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<uint8_t> header(headerLength);
  ssize_t got = pread(fd, header.data(), header.size(), 0);
  close(fd);
  if (got != static_cast<ssize_t>(header.size())) return;
  for (size_t i = 0; i < fields->size(); ++i) {
    size_t at = dbf::kHeaderSize + i * dbf::kDescriptorSize + dbf::kFieldTagFlag;
    // The announced header may be too short for its descriptors; a field whose flag byte would
    // fall past it keeps its flag unchanged.
    if (at < header.size()) (*fields)[i].tagged = header[at] != 0;
  }
}

}  // namespace

// Made under the Engine's lock, by Database::OpenTable.
Cursor::Cursor(Database* database, void* adapter) : database_(database), adapter_(std::make_unique<Adapter>()) {
  adapter_->object = static_cast<CursorAdapter*>(adapter);
  adapter_->engine = database->engine_;
  // The engine holds this bare pointer until CloseAdapter erases it, so an open cursor must stay
  // at its address.
  adapter_->engine->impl_->cursors.push_back(this);
}

// A failure to close has no one left to hear it.
Cursor::~Cursor() { static_cast<void>(Close()); }

// Prepares a driver call; the methods here run it under the adapter's lock before they use the
// adapter. While records are read ahead, the driver's position may differ from the one the caller
// sees, so it is put back on recNo_, or at the end when the cursor is on no record. Without that,
// a call that acts on the current record would act on the wrong one.
Status Cursor::Begin() const {
  Status s = BeginReading();
  if (s.ok()) ++adapter_->engine->impl_->cursorCalls;
  ReadAhead& ahead = adapter_->ahead;
  if (s.ok() && ahead.active) {
    // Cleared before the move, so the records read ahead are given up even if the move fails.
    ahead.active = false;
    ahead.count = ahead.next = 0;
    CursorAdapter* a = adapter_->object;
    const Result r = onRecord_ ? a->ops->GoToRecNo(a, recNo_) : a->ops->SetToEnd(a);
    if (r) return Failure(r);
  }
  return s;
}

// The order matters here. The adapter pointer is cleared first, so DropFilterLocked does not call
// a closed adapter. The engine pointer is cleared last, because DropFilterLocked needs it to
// decide whether the filter's expression can be released.
uint16_t Cursor::CloseAdapter() {
  std::vector<Cursor*>& open = adapter_->engine->impl_->cursors;
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  CursorAdapter* a = adapter_->object;
  adapter_->object = nullptr;
  onRecord_ = false;
  // Closing drops the filter in the driver; its expression is released after it.
  const uint16_t r = a ? a->ops->Close(a) : 0;
  static_cast<void>(DropFilterLocked());
  adapter_->engine = nullptr;
  return r;
}

// Turns a driver code into a Status and adds the table's path when the engine's answer names none.
// It goes through adapter_->engine, so it cannot be used once CloseAdapter has run.
Status Cursor::Failure(uint16_t code) const {
  Status s = adapter_->engine->DriverFailure(code);
  return s.path().empty() ? Status(Code{code}, s.message(), props_.path, s.field()) : s;
}

Status Cursor::Close() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // Kept aside because CloseAdapter clears adapter_->engine, which the failure report below still
  // needs.
  Engine* engine = adapter_->engine;
  if (Result r = CloseAdapter()) {
    Status failed = engine->DriverFailure(r);
    return Status(Code{r}, failed.message(), failed.path().empty() ? props_.path : failed.path());
  }
  return Status();
}

Status Cursor::GetProperty(uint32_t id, std::vector<uint8_t>* value) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint16_t size = 0;
  // The first call, without a buffer, asks only for the length; the second fills a buffer of that
  // size.
  if (Result r = a->ops->GetProp(a, id, 0, nullptr, &size)) return Failure(r);
  value->assign(size, 0);
  if (Result r = a->ops->GetProp(a, id, size, value->data(), &size)) return Failure(r);
  return Status();
}

// The path is fetched first so that later failures can name the table. The header is read before
// the code page and the tag flags, which depend on its language byte and its length.
Status Cursor::Load() {
  std::vector<uint8_t> path, type, level, langDriver;
  if (Status s = GetProperty(kPropFullPath, &path); !s.ok()) return s;
  props_.path = Text(path);
  if (Status s = GetProperty(kPropTableType, &type); !s.ok()) return s;
  if (Status s = GetProperty(kPropTableLevel, &level); !s.ok()) return s;
  if (Status s = GetProperty(kPropLanguageDriver, &langDriver); !s.ok()) return s;
  props_.tableType = Text(type);
  // Two little-endian bytes, so 07 00 gives 7; a shorter answer gives level 0.
  props_.level = level.size() >= 2 ? LoadLe16(level.data()) : 0;
  props_.languageDriver = Text(langDriver);
  TableHeader header;
  if (Status s = ReadHeader(&header); !s.ok()) return s;

  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  CursorProps p{};
  if (Result r = a->ops->GetCursorProps(a, &p)) return Failure(r);
  props_.name = Text(p.tableName);
  props_.recordSize = p.bufferSize;
  props_.orderCount = p.orderCount;
  props_.readOnly = p.openMode != 0;
  props_.exclusive = p.shareMode != 0;
  props_.isProtected = p.isProtected != 0;
  props_.rights.read = p.tableRights & kTableRightRead;
  props_.rights.modify = p.tableRights & kTableRightModify;
  props_.rights.insert = p.tableRights & kTableRightInsert;
  props_.rights.remove = p.tableRights & kTableRightDelete;
  includeDeleted_ = p.includeDeleted != 0;
  bookmarkSize_ = p.bookmarkSize;
  uint32_t ld = 0;
  if (Result r = a->ops->GetLanguageDriver(a, &ld)) return Failure(r);
  // A foreign mark in the header wins over the language driver. Mark 0x03 gives 1252 whatever the
  // driver says, mark 0x05 is not foreign and leaves the driver's code page, and mark 0x6C is
  // foreign but not in the table, so it gives 0.
  props_.codePage = CodePageOfTable(header.languageId, ld ? Lgx01CodePage(ld) : 0);

  std::vector<FieldDesc> physical(p.fieldCount), logical(p.fieldCount);
  if (Result r = a->ops->GetFieldDescs(a, physical.data())) return Failure(r);
  // The same call describes the fields twice: before this switch in their stored types, after it
  // in their logical ones. Both lists are matched by position below. The cursor stays in the new
  // mode when Load returns.
  if (Result r = a->ops->SetProp(a, kPropTranslationMode, 2, 0)) return Failure(r);
  if (Result r = a->ops->GetFieldDescs(a, logical.data())) return Failure(r);
  fields_.clear();
  for (size_t i = 0; i < physical.size(); ++i) {
    const FieldDesc& d = physical[i];
    Field f;
    f.number = static_cast<uint16_t>(i + 1);
    f.name = Text(d.name);
    f.physicalType = d.type;
    f.letter = DisplayLetter(d.type);
    f.width = d.units1;
    f.decimals = d.units2;
    // Offsets count from the start of the record, whose byte 0 is the deletion mark, so 1 is the
    // lowest valid one. In a record of 11 bytes, a field at offset 1 may be 10 wide, since 1 + 10
    // = 11; a width of 11 reaches 12 and is refused below.
    f.offset = d.offset;
    f.logicalType = logical[i].type;
    f.logicalSubtype = logical[i].subtype;
    f.valueLength = logical[i].length;
    f.access = d.rights == kFieldRightReadOnly ? FieldAccess::ReadOnly
               : d.rights == kFieldRightNone   ? FieldAccess::None
                                               : FieldAccess::Full;
    // A field must lie inside the record the driver hands out.
    if (d.offset < 1 || d.offset + d.units1 > p.bufferSize)
      return Status(Code::HeaderCorrupt, "a field lies outside the record", props_.path);
    fields_.push_back(std::move(f));
  }
  // A protected table's descriptors are enciphered in the file.
  if (!props_.isProtected) ReadTagFlags(props_.path, header.headerLength, &fields_);
  // Blank until a record is read, and as long as the driver's record, since the driver's GetRecord
  // writes straight into it.
  record_.assign(props_.recordSize, ' ');
  // A code page the system cannot convert still leaves the table readable in its own bytes.
  const std::string mark = "the table's code-page mark " + HexByte(header.languageId);
  if (props_.codePage == 0) {
    decoderStatus_ = Status(Code::NotSupported, mark + " names no code page", props_.path);
  } else if (Status s = TextDecoder::ForCodePage(props_.codePage, &decoder_); !s.ok()) {
    // With 0 as the fallback, the result is nonzero only if the mark itself named the code page;
    // otherwise the message does not blame the mark.
    const bool marked = CodePageOfTable(header.languageId, 0) != 0;
    decoderStatus_ = Status(s.code(), marked ? s.message() + " (named by " + mark + ")" : s.message(), props_.path);
  }
  return Status();
}

Status Cursor::GetDecoder(const TextDecoder** decoder) const {
  *decoder = decoder_.get();
  // Without a decoder the caller gets a null pointer together with the reason Load kept. The
  // cursor owns the decoder, and a successful SetEncoding frees the one handed out before.
  return decoder_ ? Status() : decoderStatus_;
}

Status Cursor::SetEncoding(const std::string& name) {
  std::unique_ptr<TextDecoder> d;
  // Looked up before anything is replaced, so an unknown name leaves the present decoder in force.
  if (Status s = TextDecoder::ForName(name, &d); !s.ok()) return Status(s.code(), s.message(), props_.path);
  decoder_ = std::move(d);
  decoderStatus_ = Status();
  return Status();
}

// Names match without regard to case, byte by byte, and the first match wins. The result points
// into fields_, so it does not outlive the next Load.
const Field* Cursor::FindField(std::string_view name) const {
  for (const Field& f : fields_) {
    if (f.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i)
      same = std::toupper(static_cast<unsigned char>(f.name[i])) == std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return &f;
  }
  return nullptr;
}

Status Cursor::GetHeaderBytes(uint16_t size, std::vector<uint8_t>* bytes) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  std::vector<uint8_t> out(size);
  Engine::Impl& d = *adapter_->engine->impl_;
  if (Result r = d.slots()->GetHeaderBytes(d.object, adapter_->object, size, out.data())) return Failure(r);
  *bytes = std::move(out);
  return Status();
}

Status Cursor::ReadHeader(TableHeader* header) {
  std::vector<uint8_t> b;
  if (Status s = GetHeaderBytes(dbf::kHeaderSize, &b); !s.ok()) return s;
  TableHeader h;
  std::memcpy(h.bytes.data(), b.data(), h.bytes.size());
  h.version = b[dbf::kVersion];
  // The byte counts from 1900, so 124 gives 2024 and the highest year is 2155.
  h.year = static_cast<uint16_t>(1900 + b[dbf::kYear]);
  h.month = b[dbf::kMonth];
  h.day = b[dbf::kDay];
  h.recordCount = LoadLe32(&b[dbf::kRecordCount]);
  h.headerLength = LoadLe16(&b[dbf::kHeaderLength]);
  h.recordLength = LoadLe16(&b[dbf::kRecordLength]);
  h.productionIndex = b[dbf::kProductionFlag] == 1;
  h.languageId = b[dbf::kLanguageId];
  *header = h;
  return Status();
}

Status Cursor::SetIncludeDeleted(bool include) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->SetProp(a, kPropSoftDelete, include ? 1 : 0, 0)) return Failure(r);
  // Follows the driver's setting only once the driver has accepted it, so the two agree after a
  // failure.
  includeDeleted_ = include;
  return Status();
}

Status Cursor::RecordCount(uint32_t* count) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->GetRecordCount(a, count)) return Failure(r);
  return Status();
}

Status Cursor::CheckRecordCount() {
  uint32_t held = 0;
  if (Status s = RecordCount(&held); !s.ok()) return s;
  // After the count: a shared table's header copy is the one the count was read with.
  TableHeader header;
  if (Status s = ReadHeader(&header); !s.ok()) return s;
  // Only a header that promises more than the file holds is an error: 10 announced and 8 held
  // fails, 8 announced and 10 held passes.
  if (header.recordCount <= held) return Status();
  return Status(
      Code::FileCorrupt,
      "the header counts " + std::to_string(header.recordCount) + " records, the file holds " + std::to_string(held),
      props_.path);
}

Status Cursor::VisibleCount(uint32_t* count) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->CountRecords(a, count)) return Failure(r);
  return Status();
}

}  // namespace orval
