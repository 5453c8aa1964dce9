#include "expr/filter_optimiser.h"

#include <cstring>

#include "abi/capability_records.h"
#include "abi/filter_tree.h"
#include "engine/binding.h"

namespace {

constexpr double kDayNumberToJulian = 1721425.0;
constexpr size_t kMaxConstant = kMaxRangeKey;

// A list of ranges that frees what it still owns.
class RangeList {
 public:
  RangeList() = default;
  RangeList(const RangeList&) = delete;
  RangeList& operator=(const RangeList&) = delete;
  ~RangeList() { FreeIndexRanges(head_); }

  IndexRange* head() const { return head_; }
  void Append(IndexRange* r) {
    r->next = nullptr;
    (head_ ? tail_->next : head_) = r;
    tail_ = r;
  }
  void Take(RangeList& other) {
    if (!other.head_) return;
    (head_ ? tail_->next : head_) = other.head_;
    tail_ = other.tail_;
    other.head_ = other.tail_ = nullptr;
  }
  void Clear() {
    FreeIndexRanges(head_);
    head_ = tail_ = nullptr;
  }
  IndexRange* Release() {
    IndexRange* h = head_;
    head_ = tail_ = nullptr;
    return h;
  }

 private:
  IndexRange* head_ = nullptr;
  IndexRange* tail_ = nullptr;
};

// What a node of the tree comes to.
struct Outcome {
  uint16_t flags = kRestrictsNothing;
  bool condition = false;
  RangeList ranges;
};

uint16_t Mirror(uint16_t op) {
  switch (op) {
    case TreeGreater: return TreeLess;
    case TreeLess: return TreeGreater;
    case TreeGreaterEqual: return TreeLessEqual;
    case TreeLessEqual: return TreeGreaterEqual;
    default: return op;
  }
}

template <typename T>
bool Read(const uint8_t* bytes, uint16_t length, double* value) {
  T v;
  if (length != sizeof v) return false;
  std::memcpy(&v, bytes, sizeof v);
  *value = static_cast<double>(v);
  return true;
}

// The constant as a number, for keys of numbers and dates.
bool NumberOf(uint16_t type, const uint8_t* bytes, uint16_t length, bool dates, double* value) {
  switch (type) {
    case LogFloat:
    case LogFloatAlt: return Read<double>(bytes, length, value);
    case LogInt16:
    case LogInt16Alt: return Read<int16_t>(bytes, length, value);
    case LogInt32:
    case LogInt32Alt: return Read<int32_t>(bytes, length, value);
    case LogDate:
      if (!dates || !Read<int32_t>(bytes, length, value)) return false;
      *value += kDayNumberToJulian;
      return true;
    default: return false;
  }
}

class Analysis {
 public:
  Analysis(FilterTable* table, const FilterTreeReader& reader) : table_(table), reader_(reader) {}

  Result Run(Outcome* out) {
    FilterTreeNode root;
    if (!reader_.Root(&root)) return ErrInvalidState;
    if (root.kind != TreeUnary && root.kind != TreeBinary && root.kind != TreeOpaque && root.kind != TreeOpaqueValue)
      return ErrInvalidState;
    return Walk(root, 1, out);
  }

  uint16_t preferCallback() const { return preferCallback_; }

 private:
  Result Child(uint16_t offset, int depth, Outcome* out) {
    FilterTreeNode node;
    if (!reader_.Child(offset, &node)) return ErrInvalidState;
    return Walk(node, depth, out);
  }

  Result Walk(const FilterTreeNode& node, int depth, Outcome* out) {
    if (depth > kMaxFilterTreeDepth) return ErrInvalidState;
    switch (node.kind) {
      case TreeOpaque: out->condition = true; return 0;
      case TreeOpaqueValue:
      case TreeField:
      case TreeConstant:
      case TreeExpression: return 0;
      case TreeUnary:
      case TreeValueUnary: return Unary(node, depth, out);
      case TreeBinary: return Binary(node, depth, out);
      default: return ErrInvalidState;
    }
  }

  Result Unary(const FilterTreeNode& node, int depth, Outcome* out) {
    Outcome operand;
    if (Result r = Child(node.word[0], depth + 1, &operand)) return r;
    out->condition = node.kind == TreeUnary;
    switch (node.op) {
      case TreeNot:
        if (!operand.condition || node.kind != TreeUnary) return ErrInvalidState;
        if (operand.flags & kNotOptimisable) {
          out->flags = kNotOptimisable;
        } else if (operand.flags == kRangesExact && Negatable(operand.ranges.head())) {
          for (IndexRange* r = operand.ranges.head(); r; r = r->next) {
            r->negated = 1;
            r->endOfGroup = r->next == nullptr;
          }
          out->flags = kRangesExact;
          out->ranges.Take(operand.ranges);
        }
        return 0;
      case TreeIsBlank:
      case TreeIsNotBlank:
      case TreeNegate: return 0;
      case TreeContinue:
        if (!operand.condition) return ErrInvalidState;
        out->flags = kNotOptimisable;
        return 0;
      default: return ErrInvalidState;
    }
  }

  // A negated group is made of positive ranges only: the negation of a group that already holds
  // one would need a union, which the list cannot say.
  static bool Negatable(const IndexRange* r) {
    for (; r; r = r->next)
      if (r->negated) return false;
    return true;
  }

  Result Binary(const FilterTreeNode& node, int depth, Outcome* out) {
    switch (node.op) {
      case TreeEqual:
      case TreeNotEqual:
      case TreeGreater:
      case TreeLess:
      case TreeGreaterEqual:
      case TreeLessEqual: out->condition = true; return Comparison(node, depth, out);
      case TreeAnd:
      case TreeOr: {
        Outcome left, right;
        if (Result r = Child(node.word[0], depth + 1, &left)) return r;
        if (Result r = Child(node.word[1], depth + 1, &right)) return r;
        if (!left.condition || !right.condition) return ErrInvalidState;
        out->condition = true;
        if ((left.flags | right.flags) & kNotOptimisable) {
          out->flags = kNotOptimisable;
        } else if (node.op == TreeAnd) {
          if (left.flags == kRangesExact && right.flags == kRangesExact)
            out->flags = kRangesExact;
          else if (left.flags != kRestrictsNothing || right.flags != kRestrictsNothing)
            out->flags = kRangesSuperset;
          out->ranges.Take(left.ranges);
          out->ranges.Take(right.ranges);
        }
        return 0;
      }
      case TreeKeyExpressionOperand: return Operands(node, depth);
      default:
        if (node.op >= kTreeFirstArithmetic && node.op <= kTreeLastArithmetic) return Operands(node, depth);
        return ErrInvalidState;
    }
  }

  // Walks both operands of a node that restricts nothing, so that the whole tree is checked.
  Result Operands(const FilterTreeNode& node, int depth) {
    Outcome left, right;
    if (Result r = Child(node.word[0], depth + 1, &left)) return r;
    return Child(node.word[1], depth + 1, &right);
  }

  Result Comparison(const FilterTreeNode& node, int depth, Outcome* out) {
    FilterTreeNode left, right;
    if (!reader_.Child(node.word[0], &left) || !reader_.Child(node.word[1], &right)) return ErrInvalidState;
    uint16_t op = node.op;
    const FilterTreeNode* constant = &right;
    const FilterTreeNode* operand = &left;
    if (left.kind == TreeConstant) {
      constant = &left;
      operand = &right;
      op = Mirror(op);
    }
    const bool shaped = constant->kind == TreeConstant && constant->op == TreeConstantOperand &&
                        ((operand->kind == TreeField && operand->op == TreeFieldOperand) ||
                         (operand->kind == TreeExpression && operand->op == TreeKeyExpressionOperand));
    if (!shaped) return Operands(node, depth);
    const uint16_t type = constant->word[0];
    const uint16_t length = constant->word[1];
    const uint8_t* value = nullptr;
    if (!reader_.Literal(constant->word[2], length, &value)) return ErrInvalidState;
    auto range = static_cast<IndexRange*>(EngineAllocZeroed(1, sizeof(IndexRange)));
    if (!range) return ErrNoMemory;
    bool made = false;
    const Result r = operand->kind == TreeField ? FieldKey(*operand, type, value, length, range, &made)
                                                : ExpressionKey(*operand, type, value, length, range, &made);
    if (r || !made) {
      EngineFree(range);
      return r;
    }
    Bounds(op, range);
    out->ranges.Append(range);
    out->flags = kRangesExact;
    return 0;
  }

  // The field's key of the constant: the constant put into a blank record and keyed by the
  // field's index. A constant the field cannot hold as it is restricts nothing.
  Result FieldKey(const FilterTreeNode& field, uint16_t type, const uint8_t* value, uint16_t length, IndexRange* range,
                  bool* made) {
    const char* name = nullptr;
    if (!reader_.Text(field.word[1], &name)) return ErrInvalidState;
    const FieldDesc* desc = nullptr;
    for (uint16_t i = 0; i < table_->fieldCount && !desc; ++i)
      if (table_->logical[i].number == field.word[0] && SameFieldName(table_->logical[i].name, name))
        desc = &table_->logical[i];
    if (!desc) return ErrFieldNotFound;
    if (type != desc->type) return ErrInvalidState;
    if (type == LogText) preferCallback_ = 1;
    // Every true letter equals every other in a filter, while keys keep the letters apart.
    if (type == LogBoolean) return 0;
    void* index = table_->ops->FindFieldIndex(table_, desc->number);
    // An empty text compares no byte: the range scan would read its length as the whole key.
    if (!index || length > kMaxConstant || (type == LogText && length == 0)) return 0;
    // Values in their logical form: a text with its NUL, the numbers and dates as they are.
    uint8_t given[kMaxConstant + 1] = {};
    std::memcpy(given, value, length);
    uint8_t* record = table_->scratchRecord;
    std::memset(record, ' ', table_->recordLength);
    if (table_->ops->PutField(table_, desc->number, record, given) != 0) return 0;
    if (!HoldsAsGiven(desc, record, type, given, length)) return 0;
    uint16_t keyLength = 0;
    if (table_->ops->BuildKey(table_, index, record, range->lowKey, &keyLength) != 0 || keyLength > kMaxRangeKey)
      return 0;
    range->index = index;
    range->keyLength = type == LogText && length < keyLength ? length : keyLength;
    *made = true;
    return 0;
  }

  // Whether the field now holds the constant as it was given (a number may have been rounded
  // to the field's decimals, a text cut to its width): a text's bytes are in the field, any
  // other value reads back the same.
  bool HoldsAsGiven(const FieldDesc* desc, const uint8_t* record, uint16_t type, const uint8_t* given,
                    uint16_t length) {
    const FieldDesc& physical = table_->physical[desc - table_->logical];
    if (type == LogText)
      return length <= physical.units1 && size_t{physical.offset} + length <= table_->recordLength &&
             std::memcmp(record + physical.offset, given, length) == 0;
    uint8_t back[32] = {};
    uint16_t blank = 0;
    if (desc->length > sizeof back || length > sizeof back) return false;
    if (table_->ops->GetField(table_, desc->number, record, back, &blank) != 0) return false;
    return std::memcmp(back, given, length) == 0;
  }

  Result ExpressionKey(const FilterTreeNode& expression, uint16_t type, const uint8_t* value, uint16_t length,
                       IndexRange* range, bool* made) {
    const char* text = nullptr;
    if (!reader_.Text(expression.word[1], &text)) return ErrInvalidState;
    if (type == LogText) preferCallback_ = 1;
    if (expression.word[0] != kTreeKeyExpression) return 0;
    uint16_t keyType = 0, keyLength = 0;
    void* index = table_->ops->FindExpressionIndex(table_, text, &keyType, &keyLength);
    if (!index || length > kMaxConstant || keyLength > kMaxRangeKey) return 0;
    double number = 0;
    switch (keyType) {
      case 0x201:
        if (type != LogText) return ErrInvalidState;
        if (length > keyLength || length == 0) return 0;
        std::memset(range->lowKey, ' ', keyLength);
        std::memcpy(range->lowKey, value, length);
        range->keyLength = length;
        break;
      case 0x210:
      case 0x211: {
        if (!NumberOf(type, value, length, keyType == 0x210, &number)) return ErrInvalidState;
        uint16_t made16 = 0;
        if (table_->ops->NumberKey(table_, keyType, number, range->lowKey, &made16) != 0 || made16 > kMaxRangeKey)
          return 0;
        range->keyLength = made16;
        break;
      }
      default: return ErrInvalidState;
    }
    range->index = index;
    *made = true;
    return 0;
  }

  static void Bounds(uint16_t op, IndexRange* range) {
    std::memcpy(range->highKey, range->lowKey, kMaxRangeKey);
    range->hasLow = range->hasHigh = 1;
    range->includeLow = range->includeHigh = 1;
    switch (op) {
      case TreeNotEqual:
        range->negated = 1;
        range->endOfGroup = 1;
        break;
      case TreeGreater:
        range->includeLow = 0;
        range->hasHigh = 0;
        break;
      case TreeGreaterEqual: range->hasHigh = 0; break;
      case TreeLess:
        range->hasLow = 0;
        range->includeHigh = 0;
        break;
      case TreeLessEqual: range->hasLow = 0; break;
      default: break;
    }
    if (!range->hasLow) std::memset(range->lowKey, 0, kMaxRangeKey);
    if (!range->hasHigh) std::memset(range->highKey, 0, kMaxRangeKey);
  }

  FilterTable* table_;
  const FilterTreeReader& reader_;
  uint16_t preferCallback_ = 0;
};

// Scans one range into scan (cleared first) and has result watch what scan watches.
Result Scan(FilterTable* table, const IndexRange* range, RecordSet* scan, RecordSet* result) {
  ClearRecordSet(scan, table->recordCount);
  ClearWatches(scan);
  if (Result r = table->ops->FillRangeBitmap(table, range->index, range, scan)) return r;
  for (const RecordSetWatch& w : scan->watches)
    if (w.object)
      if (Result r = WatchObject(result, w.object, w.version)) return r;
  return 0;
}

// The intersection of the groups of the list into result.
Result ScanGroups(FilterTable* table, const IndexRange* ranges, RecordSet* result) {
  RecordSet* scan = nullptr;
  RecordSet* group = nullptr;
  Result r = CreateRecordSet(table->recordCount, &scan);
  if (!r) r = CreateRecordSet(table->recordCount, &group);
  if (!r) FillRecordSet(result, table->recordCount);
  for (const IndexRange* range = ranges; range && !r; range = range->next) {
    if (!range->negated) {
      r = Scan(table, range, scan, result);
      if (!r) IntersectRecordSets(result, scan);
      continue;
    }
    // A negated group: the records outside the intersection of its ranges.
    FillRecordSet(group, table->recordCount);
    for (;; range = range->next) {
      r = Scan(table, range, scan, result);
      if (r) break;
      IntersectRecordSets(group, scan);
      if (range->endOfGroup || !range->next) break;
    }
    if (r) break;
    InvertRecordSet(group, table->recordCount);
    IntersectRecordSets(result, group);
  }
  FreeRecordSet(scan);
  FreeRecordSet(group);
  return r;
}

}  // namespace

uint16_t CountIndexRanges(const IndexRange* ranges) {
  uint16_t n = 0;
  for (; ranges; ranges = ranges->next) ++n;
  return n;
}

void FreeIndexRanges(IndexRange* ranges) {
  while (ranges) {
    IndexRange* next = ranges->next;
    EngineFree(ranges);
    ranges = next;
  }
}

Result AnalyseFilterTree(FilterTable* table, const uint8_t* tree, IndexRange** ranges, uint16_t* flags,
                         uint16_t* preferCallback) {
  *ranges = nullptr;
  *flags = kRestrictsNothing;
  *preferCallback = 0;
  if (!tree) return ErrInvalidState;
  const FilterTreeReader reader(tree, static_cast<uint16_t>(tree[2] | tree[3] << 8));
  Analysis analysis(table, reader);
  Outcome outcome;
  if (Result r = analysis.Run(&outcome)) return r;
  if (!outcome.condition) outcome.flags = kRestrictsNothing;
  *preferCallback = analysis.preferCallback();
  *flags = outcome.flags;
  *ranges = outcome.ranges.Release();
  return 0;
}

void DropFilterSet(FilterNode* node) {
  FreeRecordSet(node->bitmap);
  FreeIndexRanges(node->ranges);
  node->bitmap = nullptr;
  node->ranges = nullptr;
  node->hasBitmap = kSetNone;
}

Result BuildFilterRecordSet(FilterTable* table, FilterNode* node) {
  DropFilterSet(node);
  IndexRange* ranges = nullptr;
  uint16_t flags = 0, preferCallback = 0;
  if (AnalyseFilterTree(table, node->expression, &ranges, &flags, &preferCallback) != 0) return 0;
  node->preferCallback = preferCallback;
  RecordSet* set = nullptr;
  if (flags & kNotOptimisable) {
    node->option = 1;
  } else if (flags == kRestrictsNothing || !ranges) {
    if (node->option == 0 && table->onlyUser && CreateRecordSet(table->recordCount, &set) == 0) {
      FillRecordSet(set, table->recordCount);
      node->bitmap = set;
      node->hasBitmap = kSetSuperset;
    }
  } else if (CreateRecordSet(table->recordCount, &set) == 0) {
    if (ScanGroups(table, ranges, set) == 0) {
      node->bitmap = set;
      node->hasBitmap = flags;
      node->ranges = ranges;
      ranges = nullptr;
    } else {
      FreeRecordSet(set);
    }
  }
  FreeIndexRanges(ranges);
  return 0;
}
