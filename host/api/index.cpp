// Index files of an open table through the driver's exported inspection entry points, reached
// by name in the driver module the Engine loaded, under the Engine's lock.
#include "orval/index.h"

#include <dlfcn.h>

#include <cstring>

#include "abi/index_inspection.h"
#include "cursor_internal.h"
#include "engine_impl.h"
#include "key_values.h"

namespace orval {

namespace {

// Caps what is stored, not the check itself: TakeFinding drops later lines and the driver carries
// on.
constexpr size_t kFindingsKept = 100;

// Takes the text up to the first NUL, or the whole field when it has none, so a name that fills
// its field is read without running past it.
std::string TextField(const uint8_t* field, size_t size) {
  const void* end = std::memchr(field, 0, size);
  return std::string(reinterpret_cast<const char*>(field),
                     end ? static_cast<const uint8_t*>(end) - field : static_cast<ptrdiff_t>(size));
}

// Low byte first, whatever the host's byte order: 0x34 0x12 gives 0x1234.
uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Reads from the same descriptor layout that IndexDescOf fills when a tag is described. Note the
// reversed sense of fieldKey, which is true when the expression-key word is 0.
TagInfo InfoOf(const InspectedTag& t) {
  const uint8_t* d = t.desc;
  TagInfo i;
  i.indexPath = TextField(d + kIndexDescPath, kIndexDescPathSize);
  i.name = TextField(d + kIndexDescTagName, kIndexDescTagNameSize);
  i.keyExpression = TextField(d + kIndexDescKeyExpression, kIndexDescExpressionSize);
  i.forExpression = TextField(d + kIndexDescForExpression, kIndexDescExpressionSize);
  i.typeLetter = t.typeLetter;
  i.keyType = t.keyType;
  i.keyLength = Word(d + kIndexDescKeyLength);
  i.unique = Word(d + kIndexDescUnique) != 0;
  i.descending = Word(d + kIndexDescDescending) != 0;
  i.production = Word(d + kIndexDescMaintained) != 0;
  i.fieldKey = Word(d + kIndexDescExpressionKey) == 0;
  i.blockSize = Word(d + kIndexDescBlockSize);
  return i;
}

// Yields null when the module does not export the name, so callers test the result before calling
// it. Nothing checks that Proc matches the real signature; the two must be kept in step by hand.
template <typename Proc>
Proc Entry(void* module, const char* name) {
  return reinterpret_cast<Proc>(dlsym(module, name));
}

// Carries the C++ side through the driver's void* context. It holds borrowed pointers that need to
// last only as long as the walk, and the decoder is null for tags whose keys are not characters.
struct Visit {
  const TagInfo* tag;
  const TextDecoder* decoder;
  const std::function<bool(const IndexKey&)>* each;
};

// Converts one key by its stored type and hands it to the caller's function. A false from that
// function becomes 1 and a true becomes 0, the value CountKeys returns to go through all keys.
int VisitKey(void* context, const InspectedKey* k) {
  const Visit& v = *static_cast<Visit*>(context);
  IndexKey key;
  key.record = k->record;
  key.bytes.assign(k->key, k->key + k->length);
  if (k->keyType == kKeyBcd) {
    key.kind = IndexKey::Kind::Number;
    key.text = k->decimal;
    // The text keeps the decimal digits as the driver gives them, while the number is the nearest
    // double and may differ slightly.
    key.number = std::strtod(k->decimal, nullptr);
  } else if (k->keyType == kKeyDouble && v.tag->typeLetter == 'D') {
    key.kind = IndexKey::Kind::Date;
    const double day = DoubleOfKey(k->key, k->length);
    // The blank mark is tested before the conversion, so it is not turned into a calendar day; the
    // date then keeps its default value.
    key.blankDate = day == kBlankDateKey;
    if (!key.blankDate) key.date = DateOfDay(static_cast<int64_t>(day));
  } else if (k->keyType == kKeyDouble) {
    key.kind = IndexKey::Kind::Number;
    key.number = DoubleOfKey(k->key, k->length);
    // Fifteen significant digits show 0.1 as "0.1" and not as 0.10000000000000001, and with sign,
    // point and exponent they fit well within 40 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", key.number);
    key.text = text;
  } else {
    // Trailing blanks go from the readable text alone; key.bytes keeps the key in full. A key of
    // nothing but blanks gives an empty text.
    std::string_view raw(reinterpret_cast<const char*>(k->key), k->length);
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    key.text = v.decoder ? v.decoder->ToUtf8(raw) : std::string(raw);
  }
  return (*v.each)(key) ? 0 : 1;
}

struct Findings {
  std::vector<std::string>* lines;
};

void TakeFinding(void* context, const char* text) {
  auto* f = static_cast<Findings*>(context);
  if (f->lines->size() < kFindingsKept) f->lines->emplace_back(text);
}

}  // namespace

// The engine is borrowed and used again in the destructor, so it must outlive the Index.
struct Index::View {
  Engine* engine = nullptr;
  IndexInspection* inspection = nullptr;
  std::string path;
};

Index::Index(Cursor* cursor, std::unique_ptr<View> view) : cursor_(cursor), view_(std::move(view)) {}

Index::~Index() {
  if (!view_ || !view_->inspection) return;
  std::lock_guard lock(view_->engine->impl_->mutex);
  // After shutdown the driver's memory went with it.
  if (!view_->engine->impl_->object) return;
  if (auto close = Entry<IndexCloseProc>(view_->engine->impl_->module, kIndexCloseName)) close(view_->inspection);
}

Status Index::Open(Cursor& cursor, const std::string& path, std::unique_ptr<Index>* index) {
  if (!index) return Status(Code::InvalidParameter);
  // Empties the result first, so on failure the caller holds no old Index; it is filled only after
  // all tags have been read.
  index->reset();
  Engine* engine = cursor.adapter_->engine;
  if (!engine || !cursor.adapter_->object) return Status(Code::InvalidState, "the cursor is closed");
  std::lock_guard lock(engine->impl_->mutex);
  // Comes after the lock and before any driver entry is used, an order that Keys, CountKeys and
  // Check keep as well.
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  auto open = Entry<IndexOpenProc>(engine->impl_->module, kIndexOpenName);
  auto describe = Entry<IndexTagProc>(engine->impl_->module, kIndexTagName);
  // Both entries are looked up before the inspection is opened, so a module lacking one of them
  // leaves nothing open.
  if (!open || !describe) return Status(Code::EntryNotFound, "the driver module has no index inspection");
  auto view = std::make_unique<View>();
  view->engine = engine;
  view->path = path;
  uint16_t count = 0;
  if (uint16_t r = open(cursor.adapter_->object, path.empty() ? nullptr : path.c_str(), &view->inspection, &count))
    return engine->DriverFailure(r);
  std::unique_ptr<Index> made(new Index(&cursor, std::move(view)));
  for (uint16_t i = 0; i < count; ++i) {
    InspectedTag t{};
    if (uint16_t r = describe(made->view_->inspection, i, &t)) return engine->DriverFailure(r);
    made->tags_.push_back(InfoOf(t));
  }
  *index = std::move(made);
  return Status();
}

// Compares without regard to ASCII case and returns the position of the first match, which is the
// tag number Keys and CountKeys take, or -1.
int Index::FindTag(const std::string& name) const {
  auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  for (size_t i = 0; i < tags_.size(); ++i)
    if (upper(tags_[i].name) == upper(name)) return static_cast<int>(i);
  return -1;
}

// The caller's function runs inside the driver's walk with the engine's lock held, so a slow one
// keeps other users of the engine waiting.
Status Index::Keys(size_t tag, bool reverse, const std::function<bool(const IndexKey&)>& each) const {
  if (tag >= tags_.size()) return Status(Code::InvalidParameter, "no such tag");
  if (!cursor_->adapter_->object) return Status(Code::InvalidState, "the cursor is closed");
  const TextDecoder* decoder = nullptr;
  if (tags_[tag].keyType == kKeyCharacter) {
    if (Status s = cursor_->GetDecoder(&decoder); !s.ok()) return s;
  }
  Engine* engine = view_->engine;
  std::lock_guard lock(engine->impl_->mutex);
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  auto walk = Entry<IndexWalkProc>(engine->impl_->module, kIndexWalkName);
  if (!walk) return Status(Code::EntryNotFound, "the driver module has no index inspection");
  Visit visit{&tags_[tag], decoder, &each};
  // The tag number fits 16 bits because Open counted the tags in a uint16_t. The visit, on this
  // stack frame, is used until the walk returns.
  if (uint16_t r = walk(view_->inspection, static_cast<uint16_t>(tag), reverse ? 1 : 0, VisitKey, &visit))
    return engine->DriverFailure(r);
  return Status();
}

// Walks the whole tag and adds one per key, so the cost grows with the index. The counter is the
// caller's own variable: if the walk fails midway, it holds the number reached so far.
Status Index::CountKeys(size_t tag, uint32_t* count) const {
  if (!count) return Status(Code::InvalidParameter);
  *count = 0;
  if (tag >= tags_.size()) return Status(Code::InvalidParameter, "no such tag");
  if (!cursor_->adapter_->object) return Status(Code::InvalidState, "the cursor is closed");
  Engine* engine = view_->engine;
  std::lock_guard lock(engine->impl_->mutex);
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  auto walk = Entry<IndexWalkProc>(engine->impl_->module, kIndexWalkName);
  if (!walk) return Status(Code::EntryNotFound, "the driver module has no index inspection");
  // Captures nothing, which is what lets it convert to the plain function pointer the driver
  // takes.
  auto counting = [](void* context, const InspectedKey*) {
    ++*static_cast<uint32_t*>(context);
    return 0;
  };
  if (uint16_t r = walk(view_->inspection, static_cast<uint16_t>(tag), 0, counting, count))
    return engine->DriverFailure(r);
  return Status();
}

Status Index::Check(IndexCheck* report) const {
  if (!report) return Status(Code::InvalidParameter);
  *report = IndexCheck{};
  if (!cursor_->adapter_->object) return Status(Code::InvalidState, "the cursor is closed");
  Engine* engine = view_->engine;
  std::lock_guard lock(engine->impl_->mutex);
  if (Status s = engine->BeginDriverCall(); !s.ok()) return s;
  auto check = Entry<IndexCheckProc>(engine->impl_->module, kIndexCheckName);
  if (!check) return Status(Code::EntryNotFound, "the driver module has no index inspection");
  // One slot for each tag Open listed, for the driver to fill.
  std::vector<InspectedTagCheck> checks(tags_.size());
  // Findings go straight into the report, so a check that fails partway may leave some there while
  // report->tags stays empty.
  Findings findings{&report->findings};
  if (uint16_t r = check(view_->inspection, TakeFinding, &findings, checks.data(), &report->fileFaults))
    return engine->DriverFailure(r);
  for (const InspectedTagCheck& c : checks) report->tags.push_back(TagCheck{c.keys, c.nodes, c.depth, c.faults});
  return Status();
}

}  // namespace orval
