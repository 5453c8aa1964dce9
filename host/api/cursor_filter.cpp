// A cursor's filter: the condition compiled by the driver into an expression object, which a
// filter callback asks about each record, and into the engine's filter tree (filter_condition),
// which the driver hands to the engine's filter compiler for filter code and to its optimiser
// for index ranges.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "abi/cursor_props.h"
#include "abi/filter_program.h"
#include "abi/index_keys.h"
#include "cursor_internal.h"
#include "expression_internal.h"
#include "filter_condition.h"
#include "key_values.h"
#include "orval/expression.h"

namespace orval {
namespace {

constexpr uint16_t kFilterPriority = 1;
// Taken from a date key to get the day number the condition tree uses: key 2451545 becomes day
// 730120.
constexpr double kJulianOfDayZero = 1721425.0;

// The filter callback: the condition's value for the record; a record it cannot be evaluated
// for does not pass, and is counted.
int16_t ConditionHolds(uintptr_t data, const uint8_t* record, uint32_t recNo) {
  // The driver hands back the number SetFilter gave to AddFilter, which is the address of the
  // CursorFilter.
  auto* f = reinterpret_cast<CursorFilter*>(data);
  uint16_t holds = 0;
  if (f->object->recFilter(f->object, record, recNo, &holds) != 0) {
    // Only the first failing record's number is kept; later failures just raise the count.
    if (f->failures++ == 0) f->firstFailure = recNo;
    return kFilterFail;
  }
  return holds ? kFilterPass : kFilterFail;
}
// SetFilter passes the function as void*, which hides its signature from the compiler; this check
// keeps a mismatch from going unnoticed.
static_assert(std::is_same_v<decltype(&ConditionHolds), FilterCallback>);

double DoubleOf(const std::vector<uint8_t>& key) {
  double v = 0;
  // Copied because the key's bytes need not be aligned for a double; a key that is too short gives
  // 0.
  if (key.size() >= sizeof v) std::memcpy(&v, key.data(), sizeof v);
  return v;
}

std::string DateText(const Date& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
  return text;
}

// A bound of a range as the plan shows it.
std::string BoundText(const FilterRangeRecord& r, const uint8_t* key, const char* decimal, const TextDecoder* decoder) {
  if (r.keyType == kKeyBcd) return decimal;
  if (r.keyType == kKeyDouble) {
    const double v = DoubleOfKey(key, r.keyLength);
    if (r.dateKeys) return v == kBlankDateKey ? "blank" : DateText(DateOfDay(static_cast<int64_t>(v)));
    char text[40];
    // Fifteen digits show 0.1 as 0.1, where seventeen would show 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
  }
  // Text keys are padded with blanks, which are cut for display. Without a decoder the bytes are
  // shown as they are.
  std::string_view raw(reinterpret_cast<const char*>(key), r.keyLength);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  return decoder ? decoder->ToUtf8(raw) : std::string(raw);
}

std::string CharField(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

FilterRange RangeOf(const FilterRangeRecord& r, const TextDecoder* decoder) {
  FilterRange out;
  out.indexPath = CharField(r.indexPath, sizeof r.indexPath);
  out.tag = CharField(r.tagName, sizeof r.tagName);
  out.negated = r.negated != 0;
  out.endOfGroup = r.endOfGroup != 0;
  out.hasLow = r.hasLow != 0;
  out.lowInclusive = r.includeLow != 0;
  out.hasHigh = r.hasHigh != 0;
  out.highInclusive = r.includeHigh != 0;
  if (out.hasLow) out.low = BoundText(r, r.low, r.lowDecimal, decoder);
  if (out.hasHigh) out.high = BoundText(r, r.high, r.highDecimal, decoder);
  out.textKeys = r.keyType == kKeyCharacter;
  // A text bound shorter than the tag's key covers only its beginning: 3 bytes against a tag of 20
  // make a prefix.
  out.prefix = out.textKeys && r.keyLength < r.tagKeyLength;
  return out;
}

}  // namespace

// Expects the caller to hold the lock. The driver lets go of the filter before the expression is
// released, because the callback evaluates that expression. Without a filter it does nothing and
// returns 0.
uint16_t Cursor::DropFilterLocked() {
  if (!filter_) return 0;
  uint16_t r = 0;
  if (CursorAdapter* a = adapter_->object) r = a->ops->DropFilter(a, filter_->handle);
  // After shutdown the driver's memory went with it.
  if (adapter_->engine && adapter_->engine->impl_->object) filter_->object->release(filter_->object);
  filter_.reset();
  return r;
}

Status Cursor::SetFilter(const std::string& condition, CompileFailure* failure) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  std::unique_ptr<Expression> expression;
  // Compiled before the old filter is touched, so a condition that fails here or is not logical
  // leaves that filter working.
  if (Status s = Expression::Compile(*this, condition, NumberKeys::Double, &expression, failure); !s.ok()) return s;
  if (expression->keyType() != KeyType::Boolean)
    return Status(Code::InvalidType, "the condition is not a logical expression", props_.path);
  // Only borrowed for now: the expression owns the object until the driver has accepted the
  // filter, so the early returns below need no release of their own.
  ExpressionObject* object = expression->object_->object;

  ConditionContext context;
  context.fields = &fields_;
  uint16_t notExact = 0;
  object->getExact(object, 0, &notExact);
  // The driver's answer is inverted: 0 means that comparisons are exact.
  context.exact = notExact == 0;
  // Lets the tree builder learn the type and key length of a part of the condition by compiling
  // that part alone; false means it does not compile.
  context.describe = [this](const std::string& text, KeyType* type, uint16_t* length) {
    std::unique_ptr<Expression> e;
    if (!Expression::Compile(*this, text, NumberKeys::Double, &e).ok()) return false;
    *type = e->keyType();
    *length = e->keyLength();
    return true;
  };
  // A date literal's value, from the driver's own reading of it.
  context.date = [this](const std::string& literal, int32_t* day) {
    std::unique_ptr<Expression> e;
    if (!Expression::Compile(*this, literal, NumberKeys::Double, &e).ok() || e->keyType() != KeyType::Date)
      return false;
    std::vector<uint8_t> key;
    // A literal reads no field, so a blank record with number 0 is enough to evaluate it.
    if (!e->KeyOf(*this, std::vector<uint8_t>(props_.recordSize, ' '), 0, &key).ok()) return false;
    const double julian = DoubleOf(key);
    // A blank date has no day number, so the tree builder is told that there is no value.
    if (julian == kBlankDateKey) return false;
    *day = static_cast<int32_t>(julian - kJulianOfDayZero);
    return true;
  };
  const std::vector<uint8_t> tree = BuildConditionTree(condition, context);

  // From here on the old filter is gone, and a later failure leaves the cursor without one.
  if (uint16_t r = DropFilterLocked()) return Failure(r);
  // On the heap because the driver keeps its address for the callback; moving the pointer into
  // filter_ does not change that address. An empty tree is passed as null, and the callback is
  // given in either case.
  auto f = std::make_unique<CursorFilter>();
  f->object = object;
  CursorAdapter* a = adapter_->object;
  Result r =
      a->ops->AddFilter(a, reinterpret_cast<uintptr_t>(f.get()), kFilterPriority, 0,
                        tree.empty() ? nullptr : tree.data(), reinterpret_cast<void*>(&ConditionHolds), &f->handle);
  if (r == 0) {
    r = a->ops->ActivateFilter(a, f->handle);
    // The driver must forget the filter before f is freed on the way out, or the callback would be
    // left with a dead address.
    if (r) a->ops->DropFilter(a, f->handle);
  }
  if (r) return Failure(r);
  expression->object_->object = nullptr;  // the filter keeps it
  filter_ = std::move(f);
  // The record the cursor stood on may not pass the new condition, so the caller has to move
  // before reading again.
  onRecord_ = false;
  return Status();
}

Status Cursor::ClearFilter() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (uint16_t r = DropFilterLocked()) return Failure(r);
  // The position is given up even if there was no filter to drop.
  onRecord_ = false;
  return Status();
}

Status Cursor::GetFilterPlan(FilterPlan* plan) {
  if (!plan) return Status(Code::InvalidParameter);
  *plan = FilterPlan{};
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // No filter is not an error: the plan stays empty, with its set flag untouched.
  if (!filter_) return Status();
  CursorAdapter* a = adapter_->object;
  uint16_t size = 0;
  if (Result r = a->ops->GetProp(a, kPropFilterPlans, 0, nullptr, &size)) return Failure(r);
  std::vector<uint8_t> bytes(size);
  if (Result r = a->ops->GetProp(a, kPropFilterPlans, size, bytes.data(), &size)) return Failure(r);
  // Steps over whole records only, so a shorter tail is ignored. The list may hold other filters'
  // plans, which are told apart by handle.
  for (size_t at = 0; at + sizeof(FilterPlanRecord) <= bytes.size(); at += sizeof(FilterPlanRecord)) {
    FilterPlanRecord record;
    std::memcpy(&record, bytes.data() + at, sizeof record);
    if (record.handle != reinterpret_cast<uintptr_t>(filter_->handle)) continue;
    plan->set = true;
    plan->filterCode = record.hasCode != 0;
    plan->records = record.setState == 1   ? FilterPlan::Records::Exact
                    : record.setState == 3 ? FilterPlan::Records::Superset
                                           : FilterPlan::Records::None;
    plan->setRecords = record.setRecords;
    plan->rangeCount = record.rangeCount;
  }
  // Also ends here when no plan matched the handle, since the count then keeps its initial value.
  if (plan->rangeCount == 0) return Status();
  if (Result r = a->ops->GetProp(a, kPropFilterRanges, 0, nullptr, &size)) return Failure(r);
  bytes.assign(size, 0);
  if (Result r = a->ops->GetProp(a, kPropFilterRanges, size, bytes.data(), &size)) return Failure(r);
  for (size_t at = 0; at + sizeof(FilterRangeRecord) <= bytes.size(); at += sizeof(FilterRangeRecord)) {
    FilterRangeRecord record;
    std::memcpy(&record, bytes.data() + at, sizeof record);
    if (record.handle == reinterpret_cast<uintptr_t>(filter_->handle))
      plan->ranges.push_back(RangeOf(record, decoder_.get()));
  }
  return Status();
}

// The count belongs to the present filter: a successful SetFilter starts a new one, and without a
// filter it is 0.
uint32_t Cursor::filterFailures() const { return filter_ ? filter_->failures : 0; }
uint32_t Cursor::firstFilterFailure() const { return filter_ ? filter_->firstFailure : 0; }

}  // namespace orval
