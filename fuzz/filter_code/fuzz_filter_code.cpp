// Runs filter code assembled from arbitrary bytes: each byte picks an opcode (or a value that
// is none), the next bytes its operands; constants point inside the block, just past it or at
// memory outside it, and comparison routines are null or a known one, so that only the engine's
// own trust is kept out. Besides crashes it checks that the answer is 1, 0 or -2 and that a copy
// of the program answers alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "abi/filter_program.h"
#include "engine/binding.h"
#include "expr/filter_code.h"

namespace {

constexpr uint16_t kRecordLength = 24;
const uint8_t kRecord[kRecordLength + 1] = " SMITH   0042  T20240115";
const uint8_t kOutside[8] = "OUTSIDE";
const uint8_t* const kNone = nullptr;  // a constant's pointer before it is placed

int16_t Reverse(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return static_cast<int16_t>(-std::memcmp(a, b, length));
}

class Assembler {
 public:
  Assembler(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::vector<uint8_t> Run() {
    const uint16_t opcodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 29, 1000, 1001, 1002, 15, 0};
    while (at_ < size_ && code_.size() < 2000) {
      const uint16_t op = opcodes[Byte() % (sizeof opcodes / sizeof opcodes[0])];
      Word(op);
      switch (op) {
        case 1:
        case 2:
        case 13:
        case 1000:
        case 1001: Word(Operand()); break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
          Word(Operand() % 40);
          const FilterCompareProc proc = Byte() % 2 ? Reverse : nullptr;
          Raw(&proc, sizeof proc);
          const uint32_t data = Byte();
          Raw(&data, sizeof data);
          break;
        }
        case 14:
          fixups_.push_back({code_.size(), Byte()});
          Raw(&kNone, sizeof kNone);
          break;
        default: break;
      }
    }
    // Constants: the rest of the input, at least a few bytes.
    std::vector<uint8_t> constants(data_ + at_, data_ + size_);
    constants.resize(constants.size() + 4, ' ');
    std::vector<uint8_t> block(kFilterProgramHeader + code_.size() + constants.size());
    const uint16_t header[4] = {kFilterProgramFormat, static_cast<uint16_t>(block.size()),
                                static_cast<uint16_t>(code_.size()), kRecordLength};
    std::memcpy(block.data(), header, sizeof header);
    std::copy(code_.begin(), code_.end(), block.begin() + kFilterProgramHeader);
    std::copy(constants.begin(), constants.end(), block.begin() + kFilterProgramHeader + code_.size());
    const uint8_t* start = block.data() + kFilterProgramHeader + code_.size();
    for (const Fixup& f : fixups_) {
      // Mostly in the constants, sometimes at their end or outside the block.
      const uint8_t* p = f.choice % 8 == 0 ? kOutside : start + (f.choice % (constants.size() + 2));
      std::memcpy(block.data() + kFilterProgramHeader + f.code, &p, sizeof p);
    }
    return block;
  }

 private:
  struct Fixup {
    size_t code;
    uint8_t choice;
  };
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Operand() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  void Word(uint16_t w) { Raw(&w, sizeof w); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    code_.insert(code_.end(), b, b + n);
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  std::vector<uint8_t> code_;
  std::vector<Fixup> fixups_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block = Assembler(data, size).Run();
  const int16_t answer = XBFILTEREVALEXPR(block.data(), kRecord, 1);
  if (answer != kFilterPass && answer != kFilterFail && answer != kFilterStop) std::abort();
  void* copy = nullptr;
  if (CopyFilterProgram(block.data(), &copy) == 0) {
    std::memset(block.data(), 0xEE, block.size());
    if (XBFILTEREVALEXPR(copy, kRecord, 1) != answer) std::abort();
    EngineFree(copy);
  }
  return 0;
}
