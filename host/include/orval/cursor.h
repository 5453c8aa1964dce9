// A cursor: one open table, read record by record in natural (record-number) order or in the
// key order of an index tag, within a key range, and positioned by seeking a key. It moves
// first/last/next/prior, to a record number or a bookmark, reads field values by name or
// number in the engine's types and the text of text and memo fields in UTF-8, appends,
// changes, deletes and recalls records (record.h), replaces memo, OLE and binary values, and
// tells the table's header, properties and fields. Every call goes
// through the driver's cursor operations; failures are Statuses with the driver's result code
// and the table's path. A cursor is made by Database::OpenTable.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orval/export.h"
#include "orval/locks.h"
#include "orval/status.h"
#include "orval/table_spec.h"
#include "orval/text_decoder.h"

namespace orval {

class Database;
class Record;
struct CompileFailure;
struct CursorFilter;

// One index range that filled a filter's set: the records whose keys in the tag lie between
// the bounds. The set is the intersection of the positive ranges and of the complements of
// the negated groups (a group ends at its endOfGroup range and stands for its ranges' AND).
struct FilterRange {
  std::string indexPath;
  std::string tag;  // the MDX tag, empty for an NDX file
  bool negated = false;
  bool endOfGroup = false;
  bool hasLow = false;
  bool lowInclusive = false;
  bool hasHigh = false;
  bool highInclusive = false;
  // The bounds as text: character keys in UTF-8 with trailing blanks dropped, numbers as
  // decimals, dates as YYYY-MM-DD ("blank" for a blank date's key).
  std::string low;
  std::string high;
  bool textKeys = false;  // the tag's keys are characters
  bool prefix = false;    // character bounds compare the beginnings of the keys
};

// How the cursor's filter is answered.
struct FilterPlan {
  bool set = false;         // a filter is in force
  bool filterCode = false;  // the engine's filter code evaluates records; else the expression evaluator
  enum class Records { None, Exact, Superset };
  // A record set the index ranges filled: Exact holds exactly the passing records, Superset
  // at least them; only the set's records are read, and each is still evaluated (a record may
  // have changed since the set was filled). None: every record is evaluated.
  Records records = Records::None;
  uint32_t setRecords = 0;          // records in the set
  uint16_t rangeCount = 0;          // index ranges that filled it
  std::vector<FilterRange> ranges;  // the first of them (up to 100)
};

// The first 32 bytes of the table file, decoded.
struct TableHeader {
  uint8_t version = 0;
  uint16_t year = 0;  // of the last update (the byte counts from 1900)
  uint8_t month = 0;
  uint8_t day = 0;
  uint32_t recordCount = 0;  // deleted records included
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  bool productionIndex = false;
  uint8_t languageId = 0;  // the language driver's id byte, or another program's code-page mark
  std::array<uint8_t, 32> bytes{};
};

// What the user may do with a field of a protected table (on any other table: Full).
enum class FieldAccess : uint8_t { Full, ReadOnly, None };

struct Field {
  uint16_t number = 0;  // 1-based
  std::string name;
  char letter = '?';          // the type letter: C N F L D M G B, or '_' for the lock field
  uint16_t physicalType = 0;  // the driver's code, 0x201...
  uint16_t width = 0;
  uint16_t decimals = 0;
  uint16_t offset = 0;       // in the record image, after the delete flag
  uint16_t logicalType = 0;  // the engine's type the value reads as
  uint16_t logicalSubtype = 0;
  uint16_t valueLength = 0;  // bytes of the engine's value
  bool tagged = false;       // the production index has a tag on the field (unknown, false, on a protected table)
  FieldAccess access = FieldAccess::Full;  // a field the user may not read reads blank
};

struct Date {
  int32_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
};

// A field value in the engine's types.
struct Value {
  enum class Type { Text, Integer, Float, Boolean, Date, Blob, Bytes, LockInfo };
  Type type = Type::Text;
  bool blank = false;  // the field holds no value (the members below are then empty or 0)
  std::string text;    // Text: in the table's code page, trailing blanks and zero bytes dropped; Blob, Bytes: raw bytes
  bool cut = false;    // Blob read by GetValueHead: text holds its start, more follows
  int64_t integer = 0;  // Integer; LockInfo: the change count
  double number = 0;
  bool boolean = false;
  orval::Date date;
};

struct TableProperties {
  std::string name;       // the table name as the driver records it
  std::string path;       // the full path of the table file
  std::string tableType;  // "VELLO3", "VELLO4", "VELLO5"
  uint16_t level = 0;     // 3, 4, 5, or 25 for a table of another program's format
  std::string languageDriver;
  // The code page of the table's text: the one its header's code-page mark names when the
  // table comes from another program, else its language driver's.
  uint16_t codePage = 0;
  uint16_t recordSize = 0;
  uint16_t orderCount = 0;
  bool readOnly = false;
  bool exclusive = false;
  bool isProtected = false;
  // The user's table rights on a protected table (all of them on any other): without the read
  // right every record reads blank.
  struct Rights {
    bool read = true;
    bool modify = true;
    bool insert = true;
    bool remove = true;
  } rights;
};

// A position saved by GetBookmark; it belongs to the order it was taken in.
struct Bookmark {
  std::vector<uint8_t> bytes;
};

// The order a cursor reads in.
struct OrderInfo {
  bool keyOrder = false;  // false: record-number order, and the rest is empty
  std::string indexPath;  // the index file (empty when its path is longer than the description holds)
  std::string tag;        // the MDX tag's name; empty for an NDX file
  std::string keyExpression;
  std::string forExpression;  // empty without a FOR condition
  uint16_t keyType = 0;       // the driver's: 0x201 character, 0x211 12-byte decimal, 0x210 double
  uint16_t keyLength = 0;
  bool unique = false;
  bool descending = false;
  bool dateKeys = false;  // the key is a date field (its doubles are day numbers)
};

// A key as a value of the engine's types, which the cursor makes into the active order's key:
// text for character keys (UTF-8, in the table's code page, blank-padded), a number for decimal
// and double keys, a date for date keys (the day number, as the index keeps it).
struct ORVAL_PUBLIC KeyValue {
  enum class Type { Text, Number, Date };
  Type type = Type::Text;
  std::string text;
  double number = 0;
  orval::Date date;
  static KeyValue OfText(std::string utf8);
  static KeyValue OfNumber(double value);
  static KeyValue OfDate(orval::Date value);
};

// How Seek matches its key.
enum class SeekMode {
  Exact,      // the first record whose key equals it (text blank-padded to the key's length)
  Prefix,     // the first whose key begins with it (character keys; other keys as Exact)
  AtOrAfter,  // the first whose key is not below it: a soft seek
  After,      // the first whose key is above every key that begins with it
};

// One end of a key range. A text bound with prefix compares the key's beginning only, so that
// an inclusive bound takes every key that begins with it.
struct KeyBound {
  KeyValue key;
  bool inclusive = true;
  bool prefix = false;
};

class ORVAL_PUBLIC Cursor {
 public:
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  // Closes the cursor if Close() was not called. A cursor still open when its Engine shuts
  // down is closed then; afterwards its calls answer ErrInvalidState.
  ~Cursor();
  // Closes the cursor; later calls answer ErrInvalidState.
  Status Close();

  const TableProperties& properties() const { return props_; }
  const std::vector<Field>& fields() const { return fields_; }
  // The field of that name (letter case ignored), or null.
  const Field* FindField(std::string_view name) const;

  // The header as the table holds it now (the driver's header copy).
  Status ReadHeader(TableHeader* header);
  // Up to 32 bytes from the start of the header copy.
  Status GetHeaderBytes(uint16_t size, std::vector<uint8_t>* bytes);
  // A cursor property by the driver's id, as raw bytes.
  Status GetProperty(uint32_t id, std::vector<uint8_t>* value);

  // Movement. On success the cursor stands on a record and its values can be read;
  // Code::EndOfTable and Code::BeginOfTable say it went past the last or the first record.
  // Code::RecordDeleted, NoCurrentRecord and RecordFiltered: no record to read there (a deleted
  // one while deleted records are hidden, none at all, or one a filter leaves out).
  Status First();
  Status Last();
  Status Next();
  Status Prior();
  Status GoTo(uint32_t recordNumber);
  // Before the first or after the last record, without reading.
  Status SetToBegin();
  Status SetToEnd();
  bool onRecord() const { return onRecord_; }
  uint32_t recordNumber() const { return recNo_; }
  bool deleted() const { return deleted_; }

  // Key order. SetOrder reads in the order of a tag of an index open on the cursor (the
  // production index opens with the table), found by name with letter case ignored;
  // SetIndexOrder takes the index file at path (an NDX file, or an MDX file with the tag's
  // name), opening it on the cursor when it is not open yet; SetRecordOrder goes back to
  // record-number order. With keepPosition the cursor stays on its record, else it stands
  // before the first. A range of the order left is cleared. Code::IndexNotFound for a tag or
  // file the table does not have.
  Status SetOrder(const std::string& tag, bool keepPosition = false);
  Status SetIndexOrder(const std::string& path, const std::string& tag = {}, bool keepPosition = false);
  Status SetRecordOrder(bool keepPosition = false);
  const OrderInfo& order() const { return order_; }

  // Seeks key in the active order (Code::NoActiveOrder in record order) and reads the record
  // found. When no key matches (Exact, Prefix), Code::RecordFiltered with the message "no
  // record has that key", and the cursor stands before the next key: Next reads it. A soft seek
  // past the last key gives Code::EndOfTable. Code::InvalidType for a value of another type
  // than the key's, Code::ValueDoesNotFit for a text longer than the key.
  Status Seek(const KeyValue& key, SeekMode mode = SeekMode::Exact);
  // Keeps the walks of the active order within low and high (null: open at that end); the
  // cursor stands before the range's first record. ClearRange lifts it.
  Status SetRange(const KeyBound* low, const KeyBound* high);
  Status ClearRange();

  Status GetBookmark(Bookmark* bookmark);
  // Goes to the bookmarked position and reads the record there.
  Status GoToBookmark(const Bookmark& bookmark);
  // -1, 0 or 1 as the first position lies before, on or after the second.
  Status CompareBookmarks(const Bookmark& first, const Bookmark& second, int* order);

  // The current record's value of a field, by 1-based number or by name. A memo, OLE or binary
  // value the memo file cannot give whole (a reference past its end or that names no block, a
  // damaged value) fails with the memo file's code; the record and its other values stay
  // readable.
  Status GetValue(uint16_t fieldNumber, Value* value);
  Status GetValue(std::string_view fieldName, Value* value);
  // As GetValue, but of a memo, OLE or binary value only its first maxBytes bytes are read, with
  // value->cut set when more follow.
  Status GetValueHead(uint16_t fieldNumber, uint32_t maxBytes, Value* value);
  // The field's bytes in the current record image. Code::ValueDoesNotFit from GetValue says
  // they do not read as a value of the field's type (a date of month 13, letters in a number).
  std::string_view FieldBytes(uint16_t fieldNumber) const;

  // The current record's value of a text or memo field in UTF-8, trailing blanks dropped.
  // Code::InvalidType for a field of another type; Code::NotSupported when the table's text
  // cannot be converted (GetDecoder).
  Status GetText(uint16_t fieldNumber, std::string* utf8);
  Status GetText(std::string_view fieldName, std::string* utf8);
  // What turns the table's text into UTF-8: the decoder of its code page (properties().codePage)
  // or of the encoding SetEncoding named. Code::NotSupported when the system cannot convert the
  // table's code page; *decoder lives as long as the cursor or until SetEncoding.
  Status GetDecoder(const TextDecoder** decoder) const;
  // Reads the table's text in another encoding: a code page number ("1250") or a character set
  // name ("ISO-8859-2").
  Status SetEncoding(const std::string& name);

  // Replaces the current record's value of a memo, OLE or binary field (GetValue reads it back
  // as bytes, GetText a memo's text): the value goes to the memo file and the record's new
  // reference to it is stored in the table at once, under the record's lock when the table is
  // shared, and the record is read again. An empty value leaves the field blank. After a failure
  // the record keeps its old value. Code::NotBlobField for a field of another type;
  // Code::IncompatibleForm for a value holding the byte 0x1A in a level-3 memo file, which
  // cannot keep it; Code::ReadOnlyTable for a cursor opened read-only.
  Status SetMemo(uint16_t fieldNumber, std::string_view bytes);
  Status SetMemo(std::string_view fieldName, std::string_view bytes);
  // The same with text in UTF-8 for a memo field, stored in the table's code page (GetDecoder).
  // Code::InvalidType for an OLE, binary or other field; Code::ValueDoesNotFit when a character
  // has no place in the code page, and nothing is written.
  Status SetMemoText(uint16_t fieldNumber, std::string_view utf8);
  Status SetMemoText(std::string_view fieldName, std::string_view utf8);

  // Changing the table. A Record is made blank or from the current record, filled with values
  // (record.h) and written. Each write takes the locks other programs look for and waits for
  // them as options say; a record or table lock another client or program holds is refused
  // with its code (Code::LockedByOther, Code::TableWriteLocked) once the wait is over, and
  // nothing is written. Every open index of the table follows the change. Code::ReadOnlyTable
  // for a cursor opened read-only.
  //
  // A record with every field blank.
  Record NewRecord();
  // The current record, to change; Code::NoCurrentRecord when the cursor stands on none.
  Status EditRecord(Record* record);
  // Appends the record (its memo values with it) and stands on it; *recordNumber (may be null)
  // gets its number.
  Status Append(const Record& record, uint32_t* recordNumber = nullptr, const LockOptions& options = {});
  // Writes the values set on record into the record it was made from, under that record's
  // lock (a lock the client holds already stays), over the record as the table holds it then:
  // fields not set keep what another program may have written meanwhile. The cursor stands on
  // the record afterwards and reads it again.
  Status Update(const Record& record, const LockOptions& options = {});
  // Marks the current record deleted, or takes the mark away (which needs deleted records
  // visible: SetIncludeDeleted), under its lock. Code::RecordDeleted when it is deleted
  // already, Code::InvalidState when a recalled record is not deleted.
  Status Delete(const LockOptions& options = {});
  Status Recall(const LockOptions& options = {});

  // Indexes of the table: a tag of its production index or of another MDX file, or an NDX
  // file, as a TagSpec names it (an NDX file by its indexFile and an empty name). Building an
  // index reads every record, sorts the keys and loads them into the index in one pass, and
  // reports its progress at 0, 30, 70 and 100 % through the Engine's Progress callback, whose
  // answer kAnswerCancel to one of the first three cancels it (Code::Inconsistent): every index
  // is then as it was. A production index wants the table opened exclusively by this cursor
  // alone (Code::TableShared) and not read-only (Code::ReadOnlyTable).
  //
  // AddIndex adds the index and fills it with the keys of the table's records (the table's
  // header marks the production index and the field a tag of its own name keys); when the
  // build fails, the index is taken away again. Code::TagExists when the index exists;
  // Code::IncompatibleForm for an MDX tag beside a level-3 or foreign memo file; the creation's
  // codes for the tag (table_spec.h). DropIndex removes it (with its file when it was the
  // file's last tag); only the names of the TagSpec count. RebuildIndex makes it again from its
  // own definition, RebuildIndexes every index open on the cursor (its production index and the
  // files it opened), and fills them; an index whose fill failed after its keys began to go in
  // stays marked out of date, and the first failure is returned.
  Status AddIndex(const TagSpec& tag);
  Status DropIndex(const TagSpec& tag);
  Status RebuildIndex(const TagSpec& tag);
  Status RebuildIndexes();

  // The whole table: Pack removes the deleted records, rebuilds the memo file with the values of
  // the records kept and makes every index open on the cursor again; Zap removes every record
  // and memo value and makes the indexes again, empty. Both want the table opened exclusively
  // (Pack Code::ExclusiveNeeded, Zap Code::TableShared) by this cursor alone (Code::TableShared).
  // Pack works in new files beside the table and puts them in its place only once they are
  // complete: until then a failure, or the end of the process, leaves the table as it was. It
  // reports the records it has read through the Engine's Progress callback (percent -1, the
  // text ending in " : " and the count). The cursor stands before the first record afterwards.
  Status Pack();
  Status Zap();

  // Soft delete: whether deleted records are visible to movement (they are not by default).
  Status SetIncludeDeleted(bool include);
  bool includeDeleted() const { return includeDeleted_; }

  // A filter: movement delivers only the records for which condition, an xBase expression of
  // the table's fields, is true; it replaces the filter set before. The condition is compiled by
  // the driver and, where it compares fields with constants, also into the engine's filter code
  // and its tree, from which index ranges can answer it. Code::NotSupported when it does not
  // compile (the error in the message and in *failure), Code::InvalidType when it is not a
  // logical expression.
  Status SetFilter(const std::string& condition, CompileFailure* failure = nullptr);
  Status ClearFilter();
  bool hasFilter() const { return filter_ != nullptr; }
  Status GetFilterPlan(FilterPlan* plan);
  // Records the condition could not be evaluated for since it was set (they count as not
  // passing), and the first of them (0: none).
  uint32_t filterFailures() const;
  uint32_t firstFilterFailure() const;

  // Records the table file holds wholly, deleted ones included: the header's count, or fewer
  // when the file ends before the last of them (it was cut, or another program is appending one
  // at this moment). Records past the file's end are never read.
  Status RecordCount(uint32_t* count);
  // Code::FileCorrupt, with a message naming both counts, when the table file holds fewer
  // records than its header counts (RecordCount and ReadHeader); success when it holds them all.
  Status CheckRecordCount();
  // Records this cursor would deliver.
  Status VisibleCount(uint32_t* count);

  // Locks belong to the cursor's client (its Database's): the cursors of one client share
  // them, and every client's exclude every other client's and program's. Closing the client's
  // last cursor on the table gives its locks back, and the system drops them when the process
  // ends.
  // Locks the current record and reads it afresh (a lock the client holds already counts), and
  // stamps the record's lock-information field where the table has one. Code::LockedByOther
  // when another client or program holds the record after the wait, Code::TableWriteLocked
  // when another holds the table lock, Code::InUse while another client of this process
  // appends; the cursor then stays where it was.
  Status LockRecord(const LockOptions& options = {});
  // Gives the current record's lock back; Code::NotLocked when the client does not hold it.
  Status UnlockRecord();
  Status UnlockAllRecords();
  // Whether the cursor's client holds the lock of the current record.
  Status IsRecordLocked(bool* locked);
  // The table lock, which nests: each LockTable adds a level, UnlockTable takes one away (all
  // of them with all). Refused with Code::LockedByOther while another client or program holds
  // a record, with Code::TableWriteLocked while another holds the table lock. On a table open
  // read/write with a lock-information field it stamps record 1.
  Status LockTable(const LockOptions& options = {});
  Status UnlockTable(bool all = false);
  // How many levels of the table lock the client holds.
  Status TableLockLevel(uint16_t* levels);
  // Whether the table's locks are taken where other programs see them: false for a table
  // open exclusively, or one that "LOCAL SHARE" FALSE keeps to this process on a local drive.
  Status IsShared(bool* shared);
  // Who holds which lock on the table: the cursor's own client, the engine's other clients,
  // and other processes and programs as the operating system reports them.
  Status ListLocks(std::vector<LockInfo>* locks);

 private:
  // The cursor adapter the driver opened and the Engine whose lock serialises the calls
  // (host/api/cursor_internal.h).
  struct Adapter;
  friend class Database;
  friend class Engine;
  friend class Expression;
  friend class Index;
  friend class Record;
  Cursor(Database* database, void* adapter);
  Status Load();
  // Takes in the outcome of a read into the record buffer, with its record properties.
  Status Took(uint16_t result, const uint8_t* recordProps);
  Status Failure(uint16_t code) const;
  Status Begin() const;
  // Begin for calls that change neither records nor the position: the records Next read ahead
  // stay (cursor_read_ahead.cpp).
  Status BeginReading() const;
  // Next from the records read ahead, reading the next block when they are used up; false
  // when the cursor's state asks for a single read instead.
  bool NextAhead(Status* status);
  Status ReadBlob(const Field& field, uint32_t maxBytes, Value* value);
  Status ReadValue(uint16_t fieldNumber, uint32_t blobLimit, Value* value);
  // The adapter's AddIndex of the tag's description, of that kind.
  Status ChangeIndex(const TagSpec& tag, uint16_t kind);
  // The driver's PutField of a value in the engine's type into image (Record).
  Status PutField(const Field& field, uint8_t* image, const void* value);
  // Opens a BLOB on each memo value's field of image and writes the value there, for the
  // record write that follows; *opened tells whether any was opened (FreeBlob closes them).
  Status StageMemos(const Record& record, uint8_t* image, bool* opened);
  // Reads the current record again after a change.
  Status Reread();
  // Delete and Recall.
  Status MarkDeleted(bool deleted, const LockOptions& options);
  // Switches the adapter's order and takes in the new order's description.
  Status SwitchOrder(const char* path, const char* tag, uint16_t number, bool keepPosition);
  Status LoadOrderInfo();
  // The active order's key of value: its bytes and how many of them are compared.
  Status MakeKey(const KeyValue& value, bool prefix, std::vector<uint8_t>* key, uint16_t* length);
  // The driver's lock list of this cursor's client.
  Status ClientLocks(LockInfo::Holder holder, std::vector<LockInfo>* locks);
  // Closes the adapter in the driver and leaves the engine's list; the Engine's lock is held.
  uint16_t CloseAdapter();
  // Drops the filter in the driver (unless the adapter is closed already) and releases its
  // expression; the Engine's lock is held.
  uint16_t DropFilterLocked();

  Database* database_;
  std::unique_ptr<Adapter> adapter_;
  TableProperties props_;
  std::vector<Field> fields_;
  std::vector<uint8_t> record_;
  bool onRecord_ = false;
  bool deleted_ = false;
  bool includeDeleted_ = false;
  uint32_t recNo_ = 0;
  uint16_t bookmarkSize_ = 0;
  OrderInfo order_;
  std::unique_ptr<TextDecoder> decoder_;
  Status decoderStatus_;  // why there is no decoder_
  std::unique_ptr<CursorFilter> filter_;
};

}  // namespace orval
