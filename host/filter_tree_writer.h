// Builds the engine's filter trees (abi/filter_tree.h): nodes are added bottom-up and the
// block is laid out from the root down, so that every child lies after the root. Tests build
// trees by hand with it too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/filter_tree.h"
#include "services.h"

namespace host {

class ORVAL_HOST_EXPORT FilterTreeWriter {
 public:
  using Node = int;

  Node Unary(uint16_t op, Node operand) { return Add(TreeUnary, op, {operand}); }
  Node ValueUnary(uint16_t op, Node operand) { return Add(TreeValueUnary, op, {operand}); }
  Node Binary(uint16_t op, Node left, Node right) { return Add(TreeBinary, op, {left, right}); }
  Node Field(uint16_t number, const std::string& name);
  // A constant of a logical type with its value bytes.
  Node Constant(uint16_t type, const void* bytes, uint16_t length);
  Node Expression(const std::string& text);
  Node Opaque() { return Add(TreeOpaque, 0, {}); }
  Node OpaqueValue() { return Add(TreeOpaqueValue, 0, {}); }

  // The block of the tree under root; false when it would not fit the 16-bit lengths.
  bool Finish(Node root, std::vector<uint8_t>* block) const;

 private:
  struct Item {
    uint16_t kind;
    uint16_t op;
    std::vector<Node> children;
    std::vector<uint16_t> words;  // words after the children's offsets, literals as offsets
    std::string literal;          // the bytes of a name, text or constant
    int literalWord = -1;         // which of words holds the literal's offset
  };
  Node Add(uint16_t kind, uint16_t op, std::vector<Node> children) {
    items_.push_back(Item{kind, op, std::move(children), {}, {}, -1});
    return static_cast<Node>(items_.size() - 1);
  }
  std::vector<Item> items_;
};

}  // namespace host
