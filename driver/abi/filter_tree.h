// The engine's filter expression as a tree: the block the engine hands to AddFilter beside (or
// instead of) a callback, which the engine's filter compiler turns into filter code and the
// driver's filter optimiser reads for index ranges. Little-endian words:
//
//   offset 0  word  kFilterTreeFormat
//          2  word  length of the whole block in bytes
//          4  word  number of nodes
//          6  word  offset of the root node (from the block's start)
//          8  word  offset of the literal area (from the block's start)
//
// Nodes are runs of words: kind, operator, then words by kind. Offsets of child nodes count
// from the root node; offsets of names, constants and texts from the literal area. Names and
// texts end with a NUL; a constant's bytes are its value in the engine's logical form (a text
// without NUL, a 16-bit or 32-bit integer, a double, a 32-bit day number, a 16-bit logical).
//
// Character comparisons compare the field's first `length` bytes with the constant's `length`
// bytes; the engine pads or cuts a constant to say what it means.
//
// FilterTreeReader checks every offset against the block before it hands anything out, and a
// walk over the tree bounds its depth with kMaxFilterTreeDepth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint16_t kFilterTreeFormat = 1;
constexpr size_t kFilterTreeHeader = 10;
constexpr size_t kFilterTreeLength = 2;  // word offsets in the header
constexpr size_t kFilterTreeNodeCount = 4;
constexpr size_t kFilterTreeRoot = 6;
constexpr size_t kFilterTreeLiterals = 8;
constexpr int kMaxFilterTreeDepth = 64;

// Node kinds.
enum FilterNodeKind : uint16_t {
  TreeUnary = 1,        // operator, offset of the operand: a condition
  TreeBinary = 2,       // operator, offsets of the left and right operands
  TreeOpaque = 3,       // a condition the tree does not spell out
  TreeField = 4,        // 13, field number (1-based), offset of the field name
  TreeConstant = 5,     // 14, logical type, length in bytes, offset of the value
  TreeOpaqueValue = 6,  // a value the tree does not spell out
  TreeValueUnary = 7,   // operator, offset of the operand: a value (negation)
  TreeExpression = 8,   // 28, kTreeKeyExpression, offset of the expression text
};

// Operators.
enum FilterTreeOperator : uint16_t {
  TreeIsBlank = 1,
  TreeIsNotBlank = 2,
  TreeEqual = 3,
  TreeNotEqual = 4,
  TreeGreater = 5,
  TreeLess = 6,
  TreeGreaterEqual = 7,
  TreeLessEqual = 8,
  TreeNot = 9,
  TreeAnd = 10,
  TreeOr = 11,
  TreeFieldOperand = 13,
  TreeConstantOperand = 14,
  TreeNegate = 15,
  TreeAdd = 16,  // 16..23: arithmetic
  TreeSubtract = 17,
  TreeMultiply = 18,
  TreeDivide = 19,
  TreePower = 20,
  TreeKeyExpressionOperand = 28,
  TreeContinue = 29,
};
constexpr uint16_t kTreeFirstArithmetic = 16;
constexpr uint16_t kTreeLastArithmetic = 23;
constexpr uint16_t kTreeKeyExpression = 2;  // the type word of an expression node

// Whether a field node's name names a field: ASCII letters compare without regard to case.
inline bool SameFieldName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// One node as read: up to three words after kind and operator, by kind.
struct FilterTreeNode {
  uint16_t kind = 0;
  uint16_t op = 0;
  uint16_t word[3] = {};
};

// The words a node of a kind has after kind and operator; -1 for an unknown kind.
inline int FilterTreeNodeWords(uint16_t kind) {
  switch (kind) {
    case TreeOpaque:
    case TreeOpaqueValue: return 0;
    case TreeUnary:
    case TreeValueUnary: return 1;
    case TreeBinary:
    case TreeField:
    case TreeExpression: return 2;
    case TreeConstant: return 3;
    default: return -1;
  }
}

class FilterTreeReader {
 public:
  // block is the whole tree; size is what the caller knows of its length (the block's second
  // word must not exceed it).
  FilterTreeReader(const uint8_t* block, size_t size) : block_(block) {
    if (!block || size < kFilterTreeHeader) return;
    const uint16_t length = Word(kFilterTreeLength);
    if (Word(0) != kFilterTreeFormat || length < kFilterTreeHeader || length > size) return;
    length_ = length;
    root_ = Word(kFilterTreeRoot);
    literals_ = Word(kFilterTreeLiterals);
    valid_ = root_ >= kFilterTreeHeader && root_ < length_ && literals_ >= root_ && literals_ <= length_;
  }

  bool valid() const { return valid_; }
  uint16_t length() const { return length_; }

  bool Root(FilterTreeNode* node) const { return valid_ && NodeAt(root_, node); }
  // The node at offset from the root.
  bool Child(uint16_t offset, FilterTreeNode* node) const {
    return valid_ && offset <= literals_ - root_ && NodeAt(static_cast<size_t>(root_) + offset, node);
  }
  // length bytes of the literal area from offset.
  bool Literal(uint16_t offset, uint16_t length, const uint8_t** bytes) const {
    if (!valid_ || size_t{literals_} + offset + length > length_) return false;
    *bytes = block_ + literals_ + offset;
    return true;
  }
  // A NUL-terminated text of the literal area.
  bool Text(uint16_t offset, const char** text) const {
    if (!valid_ || size_t{literals_} + offset >= length_) return false;
    const uint8_t* start = block_ + literals_ + offset;
    if (!std::memchr(start, 0, length_ - literals_ - offset)) return false;
    *text = reinterpret_cast<const char*>(start);
    return true;
  }

 private:
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(block_[at] | block_[at + 1] << 8); }
  // Nodes lie between the root and the literal area.
  bool NodeAt(size_t at, FilterTreeNode* node) const {
    if (at + 4 > literals_) return false;
    node->kind = Word(at);
    node->op = Word(at + 2);
    const int words = FilterTreeNodeWords(node->kind);
    if (words < 0 || at + 4 + 2 * static_cast<size_t>(words) > literals_) return false;
    for (int i = 0; i < 3; ++i) node->word[i] = i < words ? Word(at + 4 + 2 * static_cast<size_t>(i)) : 0;
    return true;
  }

  const uint8_t* block_;
  uint16_t length_ = 0;
  uint16_t root_ = 0;
  uint16_t literals_ = 0;
  bool valid_ = false;
};
