#include "expr/filter_code.h"

#include <cstring>

#include "engine/binding.h"

namespace {

uint16_t WordAt(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A stack entry: a truth value, or a pointer with the number of bytes that may be read there.
struct Entry {
  bool isPointer;
  uint16_t truth;
  const uint8_t* pointer;
  size_t extent;
};

constexpr size_t kTruthBytes = 2;
constexpr size_t kPointerBytes = sizeof(void*);
constexpr size_t kMaxEntries = kFilterStackBytes / kTruthBytes;

class Machine {
 public:
  Machine(const uint8_t* block, const uint8_t* record) : block_(block), record_(record) {
    length_ = WordAt(block + kFilterProgramLength);
    codeEnd_ = kFilterProgramHeader + WordAt(block + kFilterProgramCodeLength);
    recordLength_ = WordAt(block + kFilterProgramRecordLength);
  }

  int16_t Run() {
    if (WordAt(block_) != kFilterProgramFormat || codeEnd_ > length_) return kFilterStop;
    size_t pc = kFilterProgramHeader;
    while (pc < codeEnd_) {
      uint16_t op = 0;
      if (!Code(pc, &op)) return kFilterStop;
      size_t next = pc + kFilterOpWord;
      switch (op) {
        case FilterIsBlank:
        case FilterIsNotBlank: {
          uint16_t length = 0;
          Entry p;
          if (!Code(next, &length) || !PopPointer(&p, length)) return kFilterStop;
          bool blank = true;
          for (uint16_t i = 0; i < length && blank; ++i) blank = p.pointer[i] == ' ';
          if (!PushTruth(blank == (op == FilterIsBlank))) return kFilterStop;
          next += 2;
          break;
        }
        case FilterEqual:
        case FilterNotEqual:
        case FilterGreater:
        case FilterLess:
        case FilterGreaterEqual:
        case FilterLessEqual: {
          uint16_t length = 0;
          FilterCompareProc proc = nullptr;
          uint32_t data = 0;
          if (next + kFilterCompareSize - kFilterOpWord > codeEnd_) return kFilterStop;
          Code(next, &length);
          std::memcpy(&proc, block_ + next + 2, sizeof proc);
          std::memcpy(&data, block_ + next + 2 + sizeof proc, sizeof data);
          Entry b, a;
          if (!PopPointer(&b, length) || !PopPointer(&a, length)) return kFilterStop;
          const int sign =
              proc ? proc(static_cast<uint16_t>(data), static_cast<uint16_t>(data >> 16), a.pointer, b.pointer, length)
                   : std::memcmp(a.pointer, b.pointer, length);
          if (!PushTruth(Holds(op, sign))) return kFilterStop;
          next += kFilterCompareSize - kFilterOpWord;
          break;
        }
        case FilterNot: {
          uint16_t t = 0;
          if (!PopTruth(&t) || !PushTruth(t == 0)) return kFilterStop;
          break;
        }
        case FilterAnd:
        case FilterOr: {
          uint16_t t2 = 0, t1 = 0;
          if (!PopTruth(&t2) || !PopTruth(&t1)) return kFilterStop;
          if (!PushTruth(op == FilterAnd ? (t1 & t2) : (t1 | t2))) return kFilterStop;
          break;
        }
        case FilterRecord:
          if (!PushPointer(record_, recordLength_)) return kFilterStop;
          break;
        case FilterField: {
          uint16_t offset = 0;
          if (!Code(next, &offset) || offset > recordLength_) return kFilterStop;
          if (!PushPointer(record_ + offset, recordLength_ - offset)) return kFilterStop;
          next += 2;
          break;
        }
        case FilterConstant: {
          const uint8_t* p = nullptr;
          if (next + sizeof p > codeEnd_) return kFilterStop;
          std::memcpy(&p, block_ + next, sizeof p);
          // Constants live in the block, after the code.
          if (p < block_ + codeEnd_ || p > block_ + length_) return kFilterStop;
          if (!PushPointer(p, static_cast<size_t>(block_ + length_ - p))) return kFilterStop;
          next += sizeof p;
          break;
        }
        case FilterContinue:
          if (!TopTruth() || !Top().truth) return kFilterStop;
          break;
        case FilterJumpIfFalse:
        case FilterJumpIfTrue: {
          uint16_t jump = 0;
          if (!Code(next, &jump) || !TopTruth()) return kFilterStop;
          next += 2;
          if ((Top().truth != 0) == (op == FilterJumpIfTrue)) {
            if (jump < next - pc || pc + jump > codeEnd_) return kFilterStop;
            next = pc + jump;
          }
          break;
        }
        case FilterReturn: {
          uint16_t t = 0;
          if (!PopTruth(&t)) return kFilterStop;
          return t ? kFilterPass : kFilterFail;
        }
        default: return kFilterStop;
      }
      pc = next;
    }
    return kFilterStop;  // the code ran out without an answer
  }

 private:
  static bool Holds(uint16_t op, int sign) {
    switch (op) {
      case FilterEqual: return sign == 0;
      case FilterNotEqual: return sign != 0;
      case FilterGreater: return sign > 0;
      case FilterLess: return sign < 0;
      case FilterGreaterEqual: return sign >= 0;
      default: return sign <= 0;
    }
  }

  bool Code(size_t at, uint16_t* word) const {
    if (at + 2 > codeEnd_) return false;
    *word = WordAt(block_ + at);
    return true;
  }

  bool Push(const Entry& e, size_t bytes) {
    if (used_ + bytes > kFilterStackBytes || count_ == kMaxEntries) return false;
    used_ += bytes;
    stack_[count_++] = e;
    return true;
  }
  bool PushTruth(uint16_t t) { return Push(Entry{false, static_cast<uint16_t>(t ? 1 : 0), nullptr, 0}, kTruthBytes); }
  bool PushPointer(const uint8_t* p, size_t extent) { return Push(Entry{true, 0, p, extent}, kPointerBytes); }
  bool TopTruth() const { return count_ > 0 && !stack_[count_ - 1].isPointer; }
  const Entry& Top() const { return stack_[count_ - 1]; }

  bool Pop(Entry* e) {
    if (count_ == 0) return false;
    *e = stack_[--count_];
    used_ -= e->isPointer ? kPointerBytes : kTruthBytes;
    return true;
  }
  bool PopTruth(uint16_t* t) {
    Entry e;
    if (!Pop(&e) || e.isPointer) return false;
    *t = e.truth;
    return true;
  }
  // A pointer with at least length bytes behind it.
  bool PopPointer(Entry* e, uint16_t length) { return Pop(e) && e->isPointer && e->extent >= length; }

  const uint8_t* block_;
  const uint8_t* record_;
  size_t length_ = 0;
  size_t codeEnd_ = 0;
  uint16_t recordLength_ = 0;
  Entry stack_[kMaxEntries];
  size_t count_ = 0;
  size_t used_ = 0;
};

}  // namespace

int16_t XBFILTEREVALEXPR(const void* program, const uint8_t* record, uint32_t) {
  if (!program || !record) return kFilterStop;
  return Machine(static_cast<const uint8_t*>(program), record).Run();
}

bool FilterProgramFits(const void* program, uint16_t recordLength) {
  if (!program) return false;
  const auto* block = static_cast<const uint8_t*>(program);
  const size_t length = WordAt(block + kFilterProgramLength);
  return WordAt(block) == kFilterProgramFormat && length >= kFilterProgramHeader &&
         kFilterProgramHeader + WordAt(block + kFilterProgramCodeLength) <= length &&
         WordAt(block + kFilterProgramRecordLength) <= recordLength;
}

Result CopyFilterProgram(const void* program, void** copy) {
  *copy = nullptr;
  const auto* source = static_cast<const uint8_t*>(program);
  const size_t length = WordAt(source + kFilterProgramLength);
  if (!FilterProgramFits(program, WordAt(source + kFilterProgramRecordLength))) return ErrInvalidState;
  const size_t codeEnd = kFilterProgramHeader + WordAt(source + kFilterProgramCodeLength);
  auto* block = static_cast<uint8_t*>(EngineAlloc(static_cast<uint32_t>(length)));
  if (!block) return ErrNoMemory;
  std::memcpy(block, source, length);
  // Step through the instructions by their sizes; only constants carry pointers into the block.
  for (size_t pc = kFilterProgramHeader; pc < codeEnd;) {
    const uint16_t op = pc + 2 <= codeEnd ? WordAt(block + pc) : 0;
    size_t size = 0;
    switch (op) {
      case FilterIsBlank:
      case FilterIsNotBlank:
      case FilterField:
      case FilterJumpIfFalse:
      case FilterJumpIfTrue: size = kFilterOpWord + 2; break;
      case FilterEqual:
      case FilterNotEqual:
      case FilterGreater:
      case FilterLess:
      case FilterGreaterEqual:
      case FilterLessEqual: size = kFilterCompareSize; break;
      case FilterConstant: size = kFilterConstantSize; break;
      case FilterNot:
      case FilterAnd:
      case FilterOr:
      case FilterRecord:
      case FilterContinue:
      case FilterReturn: size = kFilterOpWord; break;
      default: break;
    }
    if (size == 0 || pc + size > codeEnd) {
      EngineFree(block);
      return ErrInvalidState;
    }
    if (op == FilterConstant) {
      const uint8_t* p = nullptr;
      std::memcpy(&p, block + pc + kFilterOpWord, sizeof p);
      if (p >= source && p <= source + length) {
        const uint8_t* moved = block + (p - source);
        std::memcpy(block + pc + kFilterOpWord, &moved, sizeof moved);
      }
    }
    pc += size;
  }
  *copy = block;
  return 0;
}
