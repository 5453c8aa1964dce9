// Opening tags (sharing those already open), the description they hand the orders, and their
// last close.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "keys/key_description.h"
#include "storage/index/index_file.h"
#include "storage/index/index_tag_internal.h"
#include "storage/index/ndx_format.h"
#include "storage/index/tag_header.h"

namespace {

// Starting split percentage of every layout built here; SetSplitPercent can change it for an open
// tag, within 1 to 100.
constexpr uint16_t kDefaultSplitPercent = 66;

// A tag entry of the tag table (entry i of 1..tags in use), with its name bounded.
struct TagEntry {
  uint32_t headerPage;
  // One byte longer than the stored name, so that a name filling its whole field still ends in a
  // zero from the zeroed entry.
  char name[mdx::kEntryNameSize + 1];
};

// Entry i starts i * kTagEntrySize bytes into the table, so slot 0 is never read as a tag and
// callers count from 1.
TagEntry EntryAt(const uint8_t* table, uint16_t i) {
  const uint8_t* e = table + mdx::kTagEntrySize * i;
  TagEntry entry{};
  entry.headerPage = LoadLe32(e + mdx::kEntryHeaderPage);
  std::memcpy(entry.name, e + mdx::kEntryName, mdx::kEntryNameSize);
  return entry;
}

// The entry of a tag by name (the language driver's name comparison) or by position.
Result FindEntry(const uint8_t* table, uint16_t tagCount, const char* name, uint16_t position, uint32_t ld,
                 TagEntry* out) {
  // Without a name the position decides; it must lie in 1..tagCount, so an empty table matches
  // nothing.
  if (!name) {
    if (position < 1 || position > tagCount) return ErrIndexNotFound;
    *out = EntryAt(table, position);
    return 0;
  }
  // With a name the position is ignored and the first match in table order wins.
  for (uint16_t i = 1; i <= tagCount; ++i) {
    TagEntry e = EntryAt(table, i);
    if (EngineLdCompareNames(ld, e.name, name) == 0) {
      *out = e;
      return 0;
    }
  }
  return ErrIndexNotFound;
}

// Fills a fixed-size text field, cutting the text to size - 1 bytes so that a zero always follows
// it. With size 10, a text of 12 characters keeps 9, and one of 4 is followed by six zeros.
void PutText(uint8_t* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  const size_t n = std::strlen(text);
  std::memcpy(field, text, n < size ? n : size - 1);
}

// The engine's description of the tag. A path longer than the description's field is left out
// of it rather than cut: the tag keeps its full path in its registry key.
void FillDescription(IndexTag* t, const TagGeometry& g, const char* path, bool production) {
  uint8_t* d = t->desc;
  std::memset(d, 0, kIndexDescSize);
  if (std::strlen(path) < kIndexDescPathSize) PutText(d + kIndexDescPath, kIndexDescPathSize, path);
  PutText(d + kIndexDescTagName, kIndexDescTagNameSize, t->tagName);
  PutText(d + kIndexDescFormatName, kIndexDescFormatNameSize, kIndexFormatBtree);
  StoreLe16(d + kIndexDescUnique, g.unique ? 1 : 0);
  // An NDX tag is described as ascending whatever the geometry holds, matching the key header
  // passed to SetUpTagKey.
  StoreLe16(d + kIndexDescDescending, t->isMdx && g.descending ? 1 : 0);
  StoreLe16(d + kIndexDescMaintained, production ? 1 : 0);
  StoreLe16(d + kIndexDescSubset, t->key.forCondition ? 1 : 0);
  StoreLe16(d + kIndexDescExpressionKey, t->key.fieldKey ? 0 : 1);
  StoreLe16(d + kIndexDescKeyFieldCount, t->key.fieldKey ? 1 : 0);
  StoreLe16(d + kIndexDescKeyLength, g.keyLength);
  StoreLe16(d + kIndexDescKeyType, t->key.keyType);
  // Field numbers are 0-based in the key but 1-based in the description: field 0 is stored as 1.
  // For an expression key the zeroed field stays as it is.
  if (t->key.fieldKey) StoreLe16(d + kIndexDescKeyFields, static_cast<uint16_t>(t->key.fieldNumber + 1));
  PutText(d + kIndexDescKeyExpression, kIndexDescExpressionSize, g.keyExpression);
  if (t->isMdx && g.hasFor) PutText(d + kIndexDescForExpression, kIndexDescExpressionSize, g.forExpression);
  StoreLe16(d + kIndexDescBlockSize, t->layout.blockSize);
}

// For a tag whose key has been set up. The key is released first because it lies inside the memory
// freed next.
void FreeTag(IndexTag* t) {
  ReleaseTagKey(&t->key);
  EngineFree(t);
}

// One tag of the open file: its header read and checked, its key set up. *shared is set when
// the tag was open already; it is then shared and no file use is taken.
Result OpenOneTag(const TagOpenRequest& request, IndexFile* f, bool isMdx, const TagEntry* entry, IndexTag** out,
                  bool* shared) {
  *out = nullptr;
  *shared = false;
  auto* t = static_cast<IndexTag*>(EngineAllocZeroed(1, sizeof(IndexTag)));
  if (!t) return ErrNoMemory;
  t->ops = &kTagOps;
  t->file = f;
  t->isMdx = isMdx ? 1 : 0;
  t->languageId = request.languageId;
  // The name must be in place before SetRegistryKey, which builds the key from it. An NDX tag has
  // no entry and keeps the empty name of the zeroed allocation.
  if (entry) std::strcpy(t->tagName, entry->name);
  SetRegistryKey(t, f->path);
  // The registry is asked before any page is read. If the tag is open already, the new structure
  // served only to build the key and is dropped, and the open tag gains a use.
  if (auto* open = reinterpret_cast<IndexTag*>(XBFINDOBJ(t->registryKey, kRegistryIndexTag))) {
    EngineFree(t);
    ++open->useCount;
    *shared = true;
    *out = open;
    return 0;
  }
  t->headerPage = entry ? entry->headerPage : 0;
  // A tag header cannot lie within the file's own header pages or outside the file, so such an
  // entry is rejected before its page is read.
  if (entry && (t->headerPage < f->headerPages || !PageInFile(f, t->headerPage))) {
    EngineFree(t);
    return ErrHeaderCorrupt;
  }
  TagGeometry g{};
  // Each check runs only if the one before it succeeded, and g is used only after all of them have
  // passed.
  Result r = ReadTagHeader(f, t->headerPage, isMdx, t->header);
  if (r == 0) r = CheckTagCipher(f, t->header);
  if (r == 0) {
    // A file without a header page in memory passes language id 0.
    const uint8_t fileId = f->header ? f->header[mdx::kLanguageId] : 0;
    r = isMdx ? CheckMdxTagHeader(t->header, f->blockSize, request.languageId, fileId, &g)
              : CheckNdxHeader(t->header, request.languageId, &g);
  }
  if (r == 0 && !PageInFile(f, g.rootPage)) r = ErrHeaderCorrupt;
  if (r) {
    EngineFree(t);
    return r;
  }
  t->layout = isMdx ? MdxLayout(f->blockSize, f->pagesPerBlock, g.keyLength, g.entrySize, g.maxKeys)
                    : NdxLayout(g.keyLength, g.entrySize, g.maxKeys);
  const TagKeyHeader keyHeader{g.keyExpression, isMdx && g.hasFor ? g.forExpression : nullptr,
                               g.dateNumeric,   g.keyTypeLetter,
                               g.keyLength,     isMdx && g.descending};
  r = SetUpTagKey(keyHeader, request.fields, request.fieldCount, isMdx, request.languageDriver,
                  request.expressionService, &t->key);
  if (r) {
    EngineFree(t);
    return r;
  }
  t->order = t->key.order;
  uint16_t blockSize = 0, production = 0, pages = 0;
  GetBlockGeometry(f, &blockSize, &production, &pages);
  FillDescription(t, g, f->path, production != 0);
  // Registering comes last, so that a lookup cannot find a half-built tag and the failures above
  // have nothing to unregister.
  if ((r = XBREGISTEROBJ(t->registryKey, reinterpret_cast<uintptr_t>(t), kRegistryIndexTag)) != 0) {
    FreeTag(t);
    return r;
  }
  t->useCount = 1;
  *out = t;
  return 0;
}

}  // namespace

// The initialiser is positional and must follow the order of NodeLayout's fields. In an MDX entry
// the key starts at byte 4, while the child page and the record number share offset 0.
NodeLayout MdxLayout(uint16_t blockSize, uint16_t pagesPerBlock, uint16_t keyLength, uint16_t entrySize,
                     uint16_t maxKeys) {
  return NodeLayout{4,
                    0,
                    0,
                    static_cast<uint16_t>(mdx::kNodeFirstEntry),
                    blockSize,
                    pagesPerBlock,
                    kDefaultSplitPercent,
                    keyLength,
                    entrySize,
                    maxKeys};
}

// An NDX entry keeps child page and record number at separate offsets, and a node is one page of
// fixed size, hence 1 page per block.
NodeLayout NdxLayout(uint16_t keyLength, uint16_t entrySize, uint16_t maxKeys) {
  return NodeLayout{static_cast<uint16_t>(ndx::kEntryKey),
                    static_cast<uint16_t>(ndx::kEntryChild),
                    static_cast<uint16_t>(ndx::kEntryRecord),
                    static_cast<uint16_t>(ndx::kNodeFirstEntry),
                    static_cast<uint16_t>(ndx::kPageSize),
                    1,
                    kDefaultSplitPercent,
                    keyLength,
                    entrySize,
                    maxKeys};
}

// An MDX tag is registered as path, "!" and tag name, for example "A.MDX!NAME"; an NDX tag uses
// the path alone. The key depends on the path, so RenameTag unregisters the old key before it
// calls this again.
void SetRegistryKey(IndexTag* t, const char* indexPath) {
  std::strcpy(t->registryKey, indexPath);
  if (t->isMdx) {
    std::strcat(t->registryKey, "!");
    std::strcat(t->registryKey, t->tagName);
  }
}

// Opens the named tag, or all tags when no name is given, and succeeds or fails as a whole: after
// an error *count is 0 and the uses taken are given back. Each newly opened tag ends up holding
// one use of the file.
Result OpenTags(const TagOpenRequest& request, IndexTag** tags, uint16_t capacity, uint16_t* count) {
  *count = 0;
  IndexFile* f = nullptr;
  bool alreadyOpen = false, isMdx = false;
  uint16_t tagCount = 0;
  const IndexOpenRequest fileRequest{
      request.indexPath, true, request.temporary, request.readOnlyRequest, request.shareMode, request.languageId,
      request.tableKey};
  if (Result r = OpenIndexFile(fileRequest, &f, &alreadyOpen, &isMdx, &tagCount)) return r;

  uint8_t table[mdx::kTagTableSize] = {};
  Result r = 0;
  if (isMdx) {
    uint32_t done = 0;
    // A short read counts as a corrupt file, since FindEntry would otherwise search entries that
    // were never read.
    if (ReadPagesDirect(f, 1, 0, table, sizeof table, &done) != 0 || done != sizeof table) r = ErrFileCorrupt;
    tagCount = f->header[mdx::kTagsInUse];
  } else if (request.tagName && request.tagName[0]) {
    // An NDX file holds a single unnamed tag, so a name that is not empty cannot match.
    r = ErrIndexNotFound;
  }
  const uint16_t wanted = !isMdx || request.tagName ? 1 : tagCount;
  // Checked before the first tag is opened, so tags is never written past its capacity.
  if (r == 0 && wanted > capacity) r = ErrInvalidParameter;
  uint16_t newTags = 0;
  for (uint16_t i = 1; r == 0 && i <= wanted; ++i) {
    TagEntry entry{};
    if (isMdx) r = FindEntry(table, tagCount, request.tagName, i, request.languageDriver, &entry);
    IndexTag* t = nullptr;
    bool shared = false;
    if (r == 0) r = OpenOneTag(request, f, isMdx, isMdx ? &entry : nullptr, &t, &shared);
    if (r) break;
    tags[(*count)++] = t;
    if (!shared) ++newTags;
  }
  if (r) {
    ReportIndexError(f, r);
    // Each new tag took a use of the file; the use this call took goes with them.
    for (uint16_t i = *count; i-- > 0;) {
      IndexTag* t = tags[i];
      // A count above 1 means the tag was open before this step, so only the added use is taken
      // back. A tag new in this call has count 1 and is removed.
      if (t->useCount > 1) {
        --t->useCount;
        continue;
      }
      XBUNREGISTEROBJ(t->registryKey, kRegistryIndexTag);
      FreeTag(t);
    }
    *count = 0;
    // One close is enough, because the uses for further new tags are added only on success.
    CloseIndexFile(f);
    return r;
  }
  // Shared tags brought their file use with them when first opened, so the use taken by this call
  // is surplus. This also covers an MDX file without tags.
  if (newTags == 0) {
    CloseIndexFile(f);
  } else {
    // OpenIndexFile already took one use, so three new tags add two more.
    f->useCount = static_cast<uint16_t>(f->useCount + newTags - 1);
  }
  return 0;
}

// A changed header is written at every close, not just the last, unless the file is temporary or
// read-only. The teardown goes on after a failed write, and the first error is returned.
Result CloseTag(IndexTag* t) {
  Result r = 0;
  if (t->headerDirty && !t->file->temporary && !t->file->readOnly) r = WriteTagHeader(t);
  if (t->useCount > 1) {
    --t->useCount;
    return r;
  }
  t->useCount = 0;
  // Unregistered before the memory goes, so that OpenOneTag cannot find a freed tag.
  XBUNREGISTEROBJ(t->registryKey, kRegistryIndexTag);
  if (Result c = CloseIndexFile(t->file); c && !r) r = c;
  FreeTag(t);
  return r;
}
