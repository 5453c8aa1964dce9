/*
 * Turns the walk options into a RecordWalk and moves a cursor over the records it selects.
 * ParseRecordWalk looks the field names up in the cursor's table and fills the struct; Walk then
 * reads it, positions the cursor and calls visit with the cursor on a record. The struct holds
 * pointers to fields, not copies, so it is usable only while those fields stay in place.
 */
#include "record_walk.h"

#include <charconv>

namespace cli {
namespace {

// The whole text must be digits: "12x" stops at the x and is refused, as are an empty text, a sign
// and a value past 64 bits. *out changes only on success.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v > max) return false;
  *out = v;
  return true;
}

// A position the walk cannot start on: a deleted record that is hidden, or no record there.
bool Unreadable(const orval::Status& s) {
  return s.Is(orval::Code::RecordDeleted) || s.Is(orval::Code::NoCurrentRecord) || s.Is(orval::Code::RecordFiltered);
}

}  // namespace

std::vector<OptionSpec> RecordWalkSpecs() {
  return {
      {"fields", "NAME,...", "only these fields, in this order"},
      {"deleted", nullptr, "show deleted records too"},
      {"start", "RECNO", "start at this record number (or the first visible one after it)"},
      {"reverse", nullptr, "walk from the last record to the first"},
      {"limit", "N", "at most N records"},
  };
}

bool ParseRecordWalk(const Options& o, const orval::Cursor& cursor, RecordWalk* walk, std::string* error) {
  walk->deleted = o.Has("deleted");
  walk->reverse = o.Has("reverse");
  uint64_t n = 0;
  if (auto v = o.Value("start")) {
    // Zero is refused because walk->start uses it for "no start given"; the maximum keeps the cast
    // below lossless.
    if (!ParseNumber(*v, UINT32_MAX, &n) || n == 0) {
      *error = "--start wants a record number from 1";
      return false;
    }
    walk->start = static_cast<uint32_t>(n);
  }
  if (auto v = o.Value("limit")) {
    if (!ParseNumber(*v, UINT64_MAX, &n)) {
      *error = "--limit wants a number";
      return false;
    }
    walk->limit = n;
  }
  walk->fields.clear();
  if (auto v = o.Value("fields")) {
    size_t at = 0;
    // The <= lets a trailing comma yield a last, empty name: for "A," the second pass has at 2,
    // equal to the size, and looks that name up too.
    while (at <= v->size()) {
      size_t comma = v->find(',', at);
      std::string name = v->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      const orval::Field* f = cursor.FindField(name);
      if (!f) {
        *error = "the table has no field '" + name + "'";
        return false;
      }
      walk->fields.push_back(f);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  } else {
    for (const orval::Field& f : cursor.fields()) walk->fields.push_back(&f);
  }
  return true;
}

orval::Status Walk(orval::Cursor& cursor, const RecordWalk& walk, const std::function<bool()>& visit, bool* atEnd) {
  bool end = false;
  if (!atEnd) atEnd = &end;
  *atEnd = false;
  // The loop below counts after a visit, so a limit of 0 has to end here, before the cursor is
  // touched.
  if (walk.limit == 0) return orval::Status();
  if (orval::Status s = cursor.SetIncludeDeleted(walk.deleted); !s.ok()) return s;
  orval::Status s;
  if (walk.start == 0) {
    s = walk.reverse ? cursor.Last() : cursor.First();
    *atEnd = walk.reverse;
  } else {
    s = cursor.GoTo(walk.start);
    if (Unreadable(s)) s = walk.reverse ? cursor.Prior() : cursor.Next();
    // Past the end, a backward walk begins at the last record.
    if (s.Is(orval::Code::EndOfTable) && walk.reverse) {
      s = cursor.Last();
      *atEnd = true;
    }
  }
  // The limit is tested before the cursor moves on: going forward from the first of ten records
  // with limit 10, the walk returns after the tenth visit, and *atEnd stays false.
  for (uint64_t seen = 0; s.ok(); s = walk.reverse ? cursor.Prior() : cursor.Next()) {
    if (!visit()) return orval::Status();
    if (++seen == walk.limit) return orval::Status();
  }
  if (s.Is(orval::Code::EndOfTable)) *atEnd = true;
  if (s.Is(orval::Code::EndOfTable) || s.Is(orval::Code::BeginOfTable)) return orval::Status();
  return s;
}

}  // namespace cli
