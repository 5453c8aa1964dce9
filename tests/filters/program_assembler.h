// Writes filter code by hand for the tests: instructions with their operands, constants that
// land after the code, and a block whose header words can be set to anything.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abi/filter_program.h"

namespace filtertest {

class ProgramAssembler {
 public:
  explicit ProgramAssembler(uint16_t recordLength) : recordLength_(recordLength) {}

  // Where the next instruction starts, counted from the start of the code.
  size_t Here() const { return code_.size(); }

  ProgramAssembler& Op(uint16_t op) {
    Word(op);
    return *this;
  }
  ProgramAssembler& Word(uint16_t w) {
    code_.push_back(static_cast<uint8_t>(w));
    code_.push_back(static_cast<uint8_t>(w >> 8));
    return *this;
  }
  ProgramAssembler& Field(uint16_t offset) { return Op(FilterField).Word(offset); }
  ProgramAssembler& Blank(uint16_t op, uint16_t length) { return Op(op).Word(length); }
  ProgramAssembler& Compare(uint16_t op, uint16_t length, FilterCompareProc proc = nullptr, uint32_t data = 0) {
    Op(op).Word(length);
    Raw(&proc, sizeof proc);
    return Raw(&data, sizeof data);
  }
  // A constant kept after the code; its pointer is set when the block is made.
  ProgramAssembler& Constant(const std::string& bytes) {
    Op(FilterConstant);
    fixups_.push_back({code_.size(), constants_.size()});
    const uint8_t* none = nullptr;
    Raw(&none, sizeof none);
    constants_.insert(constants_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A constant operand that points wherever the test says.
  ProgramAssembler& ConstantAt(const void* p) {
    Op(FilterConstant);
    return Raw(&p, sizeof p);
  }
  // A jump by offset bytes from its own start.
  ProgramAssembler& Jump(uint16_t op, uint16_t offset) { return Op(op).Word(offset); }
  // Jumps whose offsets are set later, once the target is known.
  size_t JumpToPatch(uint16_t op) {
    const size_t at = Here();
    Op(op).Word(0);
    return at;
  }
  void PatchJumpHere(size_t at) {
    const uint16_t offset = static_cast<uint16_t>(Here() - at);
    code_[at + 2] = static_cast<uint8_t>(offset);
    code_[at + 3] = static_cast<uint8_t>(offset >> 8);
  }
  ProgramAssembler& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    code_.insert(code_.end(), b, b + n);
    return *this;
  }

  // The block: header, code, constants; the constant pointers point into it. The vector must
  // not be resized afterwards.
  std::vector<uint8_t> Block() const {
    std::vector<uint8_t> block(kFilterProgramHeader + code_.size() + constants_.size());
    const uint16_t words[4] = {kFilterProgramFormat, static_cast<uint16_t>(block.size()),
                               static_cast<uint16_t>(code_.size()), recordLength_};
    std::memcpy(block.data(), words, sizeof words);
    std::copy(code_.begin(), code_.end(), block.begin() + kFilterProgramHeader);
    std::copy(constants_.begin(), constants_.end(), block.begin() + kFilterProgramHeader + code_.size());
    Relocate(block);
    return block;
  }
  // Points the constants of a block into the block where it now lies.
  void Relocate(std::vector<uint8_t>& block) const {
    for (const Fixup& f : fixups_) {
      const uint8_t* p = block.data() + kFilterProgramHeader + code_.size() + f.constant;
      std::memcpy(block.data() + kFilterProgramHeader + f.code, &p, sizeof p);
    }
  }

 private:
  struct Fixup {
    size_t code;      // where the pointer operand lies in the code
    size_t constant;  // where the constant lies among the constants
  };
  uint16_t recordLength_;
  std::vector<uint8_t> code_;
  std::vector<uint8_t> constants_;
  std::vector<Fixup> fixups_;
};

}  // namespace filtertest
