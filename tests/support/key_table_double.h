// A stand-in for the key table of an index build as the engine's sort service sees it: a cursor
// whose operation table answers the slots the sort calls (abi/sort_service.h) the way the key
// table's variants do. Its fields are KEYREC (4 or 8 bytes, at offset 0 since the key table's
// offsets are lowered by one), KEYFLD (the key) and, when wider than 0, KEYFILLER. Reads come
// in blocks as the key scan makes them: as many entries as asked while there are, then
// ErrEndOfTable with the rest. Entries come from a generator and go to a consumer, so a
// benchmark can sort more entries than it keeps; tests keep both sides in vectors.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "abi/cursor_ops.h"
#include "abi/cursor_props.h"
#include "abi/sort_service.h"
#include "record_field.h"

class KeyTableDouble {
 public:
  struct Layout {
    uint16_t recNoWidth = 4;
    uint16_t keyLength = 20;
    uint16_t fillerWidth = 0;
    uint16_t EntrySize() const { return static_cast<uint16_t>(recNoWidth + keyLength + fillerWidth); }
  };
  // Fills entry `index` (0-based, in input order).
  using Generator = std::function<void(uint64_t index, uint8_t* entry)>;
  // Takes one block the sort writes; a non-zero answer is the block write's result.
  using Consumer = std::function<Result(const uint8_t* entries, uint32_t count)>;

  static constexpr int16_t kRecNoField = 1;
  static constexpr int16_t kKeyField = 2;

  KeyTableDouble(Layout layout, uint64_t entryCount, Generator generate, Consumer consume)
      : layout_(layout), entryCount_(entryCount), generate_(std::move(generate)), consume_(std::move(consume)) {
    countHint = static_cast<uint32_t>(std::min<uint64_t>(entryCount, UINT32_MAX));
    ops_.GetCursorProps = GetCursorProps;
    ops_.GetFieldDescs = GetFieldDescs;
    ops_.SetToBegin = SetToBegin;
    ops_.GetRecordCount = GetRecordCount;
    ops_.ReadRecordBlock = ReadRecordBlock;
    ops_.WriteRecordBlock = WriteRecordBlock;
    ops_.GetRecordSize = GetRecordSize;
    ops_.GetFieldCompare = GetFieldCompare;
  }
  KeyTableDouble(const KeyTableDouble&) = delete;
  KeyTableDouble& operator=(const KeyTableDouble&) = delete;

  TableCursor* cursor() { return reinterpret_cast<TableCursor*>(&head_); }
  const Layout& layout() const { return layout_; }

  // The block the driver hands over: this table as source and destination, sorted by KEYFLD
  // (descending when asked), then KEYREC ascending.
  SortParameters Parameters(bool descending = false) {
    SortParameters p{};
    p.source = {cursor(), nullptr, nullptr};
    p.destination = p.source;
    p.fields[0] = kKeyField;
    p.fields[1] = kRecNoField;
    p.descending[0] = descending ? 1 : 0;
    return p;
  }

  // What slot 81 hands out for KEYFLD; null answers useDefault 1 (unsigned bytes).
  FieldCompareProc keyCompare = nullptr;
  // What slot 22 answers.
  uint32_t countHint;
  // After this many entries, the next read answers readFailure instead.
  uint64_t readFailureAfter = UINT64_MAX;
  Result readFailure = 0;
  // The answer of the read that reaches the end (the key table reports progress 30 % there).
  Result endAnswer = ErrEndOfTable;
  // The write call (1-based) that answers writeFailure instead (the first one reports 70 %).
  uint32_t writeFailureAt = 0;
  Result writeFailure = 0;

  // What the sort did.
  uint32_t setToBeginCalls = 0;
  uint32_t readCalls = 0;
  uint32_t writeCalls = 0;
  size_t largestReadBytes = 0;
  size_t largestWriteBytes = 0;
  uint64_t entriesWritten = 0;

 private:
  struct Head {
    CursorOps* ops;
    KeyTableDouble* self;
  };
  static KeyTableDouble& Self(TableCursor* c) { return *reinterpret_cast<Head*>(c)->self; }

  static Result GetCursorProps(TableCursor* c, CursorProps* props) {
    *props = CursorProps{};
    props->fieldCount = Self(c).layout_.fillerWidth ? 3 : 2;
    props->recordSize = Self(c).layout_.EntrySize();
    return 0;
  }
  static Result GetFieldDescs(TableCursor* c, FieldDesc* descs) {
    const Layout& l = Self(c).layout_;
    descs[0] = RecordField("KEYREC", 0x201, l.recNoWidth, 0, 0, 1);
    descs[1] = RecordField("KEYFLD", 0x201, l.keyLength, 0, l.recNoWidth, 2);
    if (l.fillerWidth)
      descs[2] =
          RecordField("KEYFILLER", 0x201, l.fillerWidth, 0, static_cast<uint16_t>(l.recNoWidth + l.keyLength), 3);
    return 0;
  }
  static Result SetToBegin(TableCursor* c) {
    ++Self(c).setToBeginCalls;
    Self(c).next_ = 0;
    return 0;
  }
  static Result GetRecordCount(TableCursor* c, uint32_t* count) {
    *count = Self(c).countHint;
    return 0;
  }
  static Result GetRecordSize(TableCursor* c, uint16_t* size) {
    *size = Self(c).layout_.EntrySize();
    return 0;
  }
  static Result GetFieldCompare(TableCursor* c, int16_t field, uint16_t kind, FieldCompareProc* routine,
                                uint16_t* useDefault) {
    if (kind != 0 || field < 1 || field > 3) return ErrInvalidParameter;
    const FieldCompareProc proc = field == kKeyField ? Self(c).keyCompare : nullptr;
    *routine = proc;
    *useDefault = proc ? 0 : 1;
    return 0;
  }
  static Result ReadRecordBlock(TableCursor* c, uint32_t* count, uint8_t* buffer, uint16_t, const uint32_t* recNos) {
    KeyTableDouble& t = Self(c);
    ++t.readCalls;
    if (recNos || t.setToBeginCalls == 0) return ErrInvalidState;
    const size_t size = t.layout_.EntrySize();
    t.largestReadBytes = std::max(t.largestReadBytes, size_t{*count} * size);
    if (t.next_ >= t.readFailureAfter) return t.readFailure;
    const uint64_t n = std::min<uint64_t>(*count, t.entryCount_ - t.next_);
    for (uint64_t i = 0; i < n; ++i) t.generate_(t.next_ + i, buffer + i * size);
    t.next_ += n;
    const bool ended = n < *count;
    *count = static_cast<uint32_t>(n);
    return ended ? t.endAnswer : 0;
  }
  static Result WriteRecordBlock(TableCursor* c, uint32_t* count, const uint8_t* entries, const uint16_t* indexes) {
    KeyTableDouble& t = Self(c);
    ++t.writeCalls;
    if (indexes) return ErrInvalidParameter;
    if (t.writeCalls == t.writeFailureAt) return t.writeFailure;
    t.largestWriteBytes = std::max(t.largestWriteBytes, size_t{*count} * t.layout_.EntrySize());
    if (Result r = t.consume_(entries, *count)) return r;
    t.entriesWritten += *count;
    return 0;
  }

  Layout layout_;
  uint64_t entryCount_;
  Generator generate_;
  Consumer consume_;
  CursorOps ops_{};
  Head head_{&ops_, this};
  uint64_t next_ = 0;
};
