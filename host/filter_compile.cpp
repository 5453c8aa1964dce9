// The engine's filter compiler (EngineCompileFilter): a filter tree (abi/filter_tree.h) into
// filter code (abi/filter_program.h) for the cursor that owns the filter.
//
// Code is made only where it answers exactly as the driver's expression evaluator does for
// every record: comparisons of a field with a constant the field can hold as it is, blank
// tests of fields, and their NOT, AND and OR. Character fields compare in the language
// driver's collation over the constant's length, numbers by the comparisons the cursor hands
// out while a filter compiles (a blank number equals zero), dates by their text with a blank
// date after every date, logical fields by the letters that read as true. Anything else (expressions,
// arithmetic, opaque parts, two fields, a constant the field would round) fails the
// compilation with ErrInvalidState, and the filter is left to its callback.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abi/capability_records.h"
#include "abi/cursor_adapter.h"
#include "abi/cursor_props.h"
#include "abi/field_types.h"
#include "abi/filter_program.h"
#include "abi/filter_tree.h"
#include "lgx01.h"
#include "services.h"

namespace host {
namespace {

// Code with its constants, laid out into one block at the end.
class ProgramWriter {
 public:
  void Op(uint16_t op) { Word(op); }
  void Word(uint16_t w) { Raw(&w, sizeof w); }
  void Field(uint16_t offset) {
    Op(FilterField);
    Word(offset);
  }
  void Constant(const uint8_t* bytes, size_t length) {
    Op(FilterConstant);
    fixups_.push_back({code_.size(), constants_.size()});
    const uint8_t* none = nullptr;
    Raw(&none, sizeof none);
    constants_.insert(constants_.end(), bytes, bytes + length);
  }
  void Compare(uint16_t op, uint16_t length, FilterCompareProc proc, uint32_t data) {
    Op(op);
    Word(length);
    Raw(&proc, sizeof proc);
    Raw(&data, sizeof data);
  }
  size_t Jump(uint16_t op) {
    const size_t at = code_.size();
    Op(op);
    Word(0);
    return at;
  }
  void Land(size_t jump) {
    const uint16_t offset = static_cast<uint16_t>(code_.size() - jump);
    std::memcpy(code_.data() + jump + 2, &offset, sizeof offset);
  }

  // The block, or null when it would not fit or memory is short.
  void* Finish(uint16_t recordLength) const {
    const size_t length = kFilterProgramHeader + code_.size() + constants_.size();
    if (length > 0xFFFF) return nullptr;
    auto* block = static_cast<uint8_t*>(EngineAllocZeroed(1, static_cast<uint32_t>(length)));
    if (!block) return nullptr;
    const uint16_t header[4] = {kFilterProgramFormat, static_cast<uint16_t>(length),
                                static_cast<uint16_t>(code_.size()), recordLength};
    std::memcpy(block, header, sizeof header);
    uint8_t* code = block + kFilterProgramHeader;
    std::copy(code_.begin(), code_.end(), code);
    std::copy(constants_.begin(), constants_.end(), code + code_.size());
    for (const Fixup& f : fixups_) {
      const uint8_t* p = code + code_.size() + f.constant;
      std::memcpy(code + f.code, &p, sizeof p);
    }
    return block;
  }

 private:
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    code_.insert(code_.end(), b, b + n);
  }
  struct Fixup {
    size_t code;
    size_t constant;
  };
  std::vector<uint8_t> code_;
  std::vector<uint8_t> constants_;
  std::vector<Fixup> fixups_;
};

// Character images in the table's language driver's collation, over the given length: the
// same per-byte weights the evaluator compares texts with.
int16_t Collate(uint16_t low, uint16_t high, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return LGX01_49(uint32_t{low} | uint32_t{high} << 16, a, b, length);
}

// Date texts ("YYYYMMDD") by their bytes, a blank date after every date, as the evaluator
// orders dates. The comparison the cursor hands out for date fields puts a blank date before
// every date unless the other side is "99999999", so it is not used here.
int16_t DateTextCompare(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  auto blank = [length](const uint8_t* s) {
    for (uint16_t i = 0; i < length; ++i)
      if (s[i] != ' ') return false;
    return true;
  };
  const bool blankA = blank(a), blankB = blank(b);
  if (blankA || blankB) return static_cast<int16_t>(blankA == blankB ? 0 : blankA ? 1 : -1);
  const int c = std::memcmp(a, b, length);
  return static_cast<int16_t>(c < 0 ? -1 : c > 0);
}

bool ByteOrdered(uint32_t ld) {
  const char* name = Lgx01Name(ld);
  if (!name) return false;
  Lgx01DriverInfo info;
  for (uint16_t i = 0; Lgx01DescribeDriver(i, &info) == 0; ++i)
    if (std::strcmp(info.name, name) == 0) return info.byteOrder != 0;
  return false;
}

struct Failure {};

class Compiler {
 public:
  Compiler(CursorAdapter* adapter, const FilterTreeReader& tree) : a_(adapter), tree_(tree) {}

  // The program, or a Result when the tree cannot be compiled.
  Result Run(void** program) {
    CursorProps props{};
    if (Result r = a_->ops->GetCursorProps(a_, &props)) return r;
    if (props.fieldMapSet || props.translationMode != kModeLogical) return ErrInvalidState;
    if (Result r = ReadFields(props.fieldCount)) return r;
    for (const FieldDesc& f : physical_)
      if (f.offset + f.units1 > recordLength_) recordLength_ = static_cast<uint16_t>(f.offset + f.units1);
    if (a_->ops->GetLanguageDriver(a_, &ld_) != 0) return ErrInvalidState;
    byteOrdered_ = ByteOrdered(ld_);
    FilterTreeNode root;
    if (!tree_.Root(&root)) return ErrInvalidState;
    try {
      Condition(root, 1);
    } catch (const Failure&) {
      return ErrInvalidState;
    }
    out_.Op(FilterReturn);
    *program = out_.Finish(recordLength_);
    return *program ? Result{0} : Result{ErrNoMemory};
  }

 private:
  [[noreturn]] static void Fail() { throw Failure{}; }

  // The physical descriptors (where the code finds a field in the record) and the logical
  // ones (the type of its constants), the cursor turned to physical values for the first.
  Result ReadFields(uint16_t count) {
    physical_.resize(count);
    fields_.resize(count);
    if (!count) return 0;
    if (Result r = a_->ops->SetProp(a_, kPropTranslationMode, kModePhysical, 0)) return r;
    Result r = a_->ops->GetFieldDescs(a_, physical_.data());
    if (Result back = a_->ops->SetProp(a_, kPropTranslationMode, kModeLogical, 0)) return back;
    if (r) return r;
    return a_->ops->GetFieldDescs(a_, fields_.data());
  }

  FilterTreeNode Child(uint16_t offset) const {
    FilterTreeNode node;
    if (!tree_.Child(offset, &node)) Fail();
    return node;
  }

  // A field a node names (by number and name): its logical type and number, and where it lies
  // in the record.
  struct Place {
    uint16_t number;
    uint16_t type;    // logical
    uint16_t length;  // of the logical value
    uint16_t offset;  // in the record
    uint16_t width;
  };
  Place FieldOf(const FilterTreeNode& node) const {
    const char* name = nullptr;
    if (node.kind != TreeField || !tree_.Text(node.word[1], &name)) Fail();
    for (size_t i = 0; i < fields_.size(); ++i) {
      const FieldDesc& f = fields_[i];
      const FieldDesc& p = physical_[i];
      if (f.number == node.word[0] && SameFieldName(f.name, name) && p.offset + p.units1 <= recordLength_)
        return Place{f.number, f.type, f.length, p.offset, p.units1};
    }
    Fail();
  }

  void Condition(const FilterTreeNode& node, int depth) {
    if (depth > kMaxFilterTreeDepth) Fail();
    if (node.kind == TreeUnary && node.op == TreeNot) {
      Condition(Child(node.word[0]), depth + 1);
      return out_.Op(FilterNot);
    }
    if (node.kind == TreeUnary && (node.op == TreeIsBlank || node.op == TreeIsNotBlank)) {
      const Place f = FieldOf(Child(node.word[0]));
      if (f.type == LogBlob || f.type == LogLockInfo) Fail();
      out_.Field(f.offset);
      out_.Op(node.op == TreeIsBlank ? FilterIsBlank : FilterIsNotBlank);
      return out_.Word(f.width);
    }
    if (node.kind != TreeBinary) Fail();
    if (node.op == TreeAnd || node.op == TreeOr) {
      Condition(Child(node.word[0]), depth + 1);
      const size_t skip = out_.Jump(node.op == TreeAnd ? FilterJumpIfFalse : FilterJumpIfTrue);
      Condition(Child(node.word[1]), depth + 1);
      out_.Op(node.op == TreeAnd ? FilterAnd : FilterOr);
      return out_.Land(skip);
    }
    if (node.op < TreeEqual || node.op > TreeLessEqual) Fail();
    const FilterTreeNode left = Child(node.word[0]);
    const FilterTreeNode right = Child(node.word[1]);
    const bool fieldLeft = left.kind == TreeField && right.kind == TreeConstant;
    if (!fieldLeft && !(left.kind == TreeConstant && right.kind == TreeField)) Fail();
    Comparison(node.op, fieldLeft ? left : right, fieldLeft ? right : left, fieldLeft);
  }

  void Comparison(uint16_t op, const FilterTreeNode& field, const FilterTreeNode& constant, bool fieldLeft) {
    const Place f = FieldOf(field);
    const uint16_t type = constant.word[0];
    const uint16_t length = constant.word[1];
    const uint8_t* value = nullptr;
    if (!tree_.Literal(constant.word[2], length, &value) || type != f.type) Fail();
    if (type == LogBoolean) return Truth(op, f, value, length);
    std::vector<uint8_t> image;
    uint16_t compared = f.width;
    FilterCompareProc proc = nullptr;
    uint32_t data = 0;
    if (type == LogText) {
      // The constant's bytes are what is compared; the field must be able to hold them.
      if (length > f.width) Fail();
      image.assign(value, value + length);
      compared = length;
      if (!byteOrdered_) {
        proc = Collate;
        data = ld_;
      }
    } else if (type == LogDate) {
      image = FieldImage(f, value, length);
      proc = DateTextCompare;
    } else if (type == LogFloat || type == LogInt16 || type == LogInt32) {
      image = FieldImage(f, value, length);
      FieldCompareProc routine = nullptr;
      uint16_t useDefault = 0;
      if (a_->ops->GetFieldCompare(a_, static_cast<int16_t>(f.number), 0, &routine, &useDefault) != 0 || useDefault ||
          !routine)
        Fail();
      proc = routine;
    } else {
      Fail();
    }
    if (fieldLeft) {
      out_.Field(f.offset);
      out_.Constant(image.data(), image.size());
    } else {
      out_.Constant(image.data(), image.size());
      out_.Field(f.offset);
    }
    out_.Compare(op, compared, proc, data);
  }

  // The field's bytes holding the constant; a constant that does not read back as given (a
  // number rounded to the field's decimals, out of its range) cannot be compared this way.
  std::vector<uint8_t> FieldImage(const Place& f, const uint8_t* value, uint16_t length) {
    if (length > 8 || f.length > 8) Fail();
    std::vector<uint8_t> record(recordLength_, ' ');
    uint8_t given[8] = {};
    std::memcpy(given, value, length);
    if (a_->ops->PutField(a_, static_cast<int16_t>(f.number), record.data(), given) != 0) Fail();
    uint8_t back[8] = {};
    uint16_t blank = 0;
    if (a_->ops->GetField(a_, static_cast<int16_t>(f.number), record.data(), back, &blank) != 0 || blank ||
        std::memcmp(back, given, length) != 0)
      Fail();
    return std::vector<uint8_t>(record.begin() + f.offset, record.begin() + f.offset + f.width);
  }

  // A logical field is true when its letter upper-cases to T or Y in the table's language
  // driver: the code tests for each such byte.
  void Truth(uint16_t op, const Place& f, const uint8_t* value, uint16_t length) {
    if ((op != TreeEqual && op != TreeNotEqual) || length != 2) Fail();
    int16_t wanted = 0;
    std::memcpy(&wanted, value, sizeof wanted);
    std::string letters;
    for (unsigned c = 1; c < 256; ++c) {
      const unsigned upper = LGX01_9(ld_, static_cast<uint16_t>(c));
      if (upper == 'T' || upper == 'Y') letters += static_cast<char>(c);
    }
    if (letters.empty()) Fail();
    for (size_t i = 0; i < letters.size(); ++i) {
      out_.Field(f.offset);
      out_.Constant(reinterpret_cast<const uint8_t*>(&letters[i]), 1);
      out_.Compare(FilterEqual, 1, nullptr, 0);
      if (i > 0) out_.Op(FilterOr);
    }
    if ((op == TreeEqual) != (wanted != 0)) out_.Op(FilterNot);
  }

  CursorAdapter* a_;
  const FilterTreeReader& tree_;
  std::vector<FieldDesc> fields_;  // logical
  std::vector<FieldDesc> physical_;
  uint16_t recordLength_ = 1;
  uint32_t ld_ = 0;
  bool byteOrdered_ = false;
  ProgramWriter out_;
};

}  // namespace

Result EngineCompileFilter(uintptr_t owner, const void* expression, void** program) {
  if (!program) return ErrInvalidParameter;
  *program = nullptr;
  auto* adapter = reinterpret_cast<CursorAdapter*>(owner);
  if (!adapter || !expression) return ErrInvalidParameter;
  const auto* block = static_cast<const uint8_t*>(expression);
  const FilterTreeReader tree(block, static_cast<uint16_t>(block[2] | block[3] << 8));
  if (!tree.valid()) return ErrInvalidState;
  return Compiler(adapter, tree).Run(program);
}

}  // namespace host
