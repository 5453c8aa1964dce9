/*
 * Collects filter tree nodes in a list and serialises those reachable from a chosen root into one
 * contiguous block. Adding a node returns its index in items_, which a parent then takes as a
 * child, so operands must be added first. Finish works out every position before writing, because
 * a parent stores the offsets of children that come after it.
 */
#include "filter_tree_writer.h"

#include <cstring>
#include <functional>

namespace host {
namespace {

// Low byte first; bits above 16 are dropped, so Finish checks the total length before writing.
void PutWord(std::vector<uint8_t>* out, size_t at, size_t value) {
  (*out)[at] = static_cast<uint8_t>(value);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

FilterTreeWriter::Node FilterTreeWriter::Field(uint16_t number, const std::string& name) {
  const Node n = Add(TreeField, TreeFieldOperand, {});
  items_[n].words = {number, 0};
  // The terminator counts in literal.size(), so Finish copies it into the block too.
  items_[n].literal = name + '\0';
  items_[n].literalWord = 1;
  return n;
}

FilterTreeWriter::Node FilterTreeWriter::Constant(uint16_t type, const void* bytes, uint16_t length) {
  const Node n = Add(TreeConstant, TreeConstantOperand, {});
  items_[n].words = {type, length, 0};
  items_[n].literal.assign(static_cast<const char*>(bytes), length);
  items_[n].literalWord = 2;
  return n;
}

FilterTreeWriter::Node FilterTreeWriter::Expression(const std::string& text) {
  const Node n = Add(TreeExpression, TreeKeyExpressionOperand, {});
  items_[n].words = {kTreeKeyExpression, 0};
  items_[n].literal = text + '\0';
  items_[n].literalWord = 1;
  return n;
}

bool FilterTreeWriter::Finish(Node root, std::vector<uint8_t>* block) const {
  if (root < 0 || static_cast<size_t>(root) >= items_.size()) return false;
  // Offsets from the root in the order a walk from the root meets the nodes.
  std::vector<size_t> offset(items_.size(), 0);
  std::vector<Node> order;
  size_t nodeBytes = 0;
  std::function<void(Node)> place = [&](Node n) {
    const Item& item = items_[n];
    offset[n] = nodeBytes;
    order.push_back(n);
    // Kind and op take 4 bytes, each child offset or word 2. A binary node takes 8, so a field as
    // its left child lands at 8 and, being 8 bytes itself, puts the right child at 16.
    nodeBytes += 4 + 2 * (item.children.size() + item.words.size());
    for (Node child : item.children) place(child);
  };
  place(root);
  std::vector<size_t> literalAt(items_.size(), 0);
  size_t literalBytes = 0;
  for (Node n : order) {
    literalAt[n] = literalBytes;
    literalBytes += items_[n].literal.size();
  }
  const size_t rootAt = kFilterTreeHeader;
  const size_t literals = rootAt + nodeBytes;
  const size_t length = literals + literalBytes;
  if (length > 0xFFFF) return false;
  block->assign(length, 0);
  PutWord(block, 0, kFilterTreeFormat);
  PutWord(block, kFilterTreeLength, length);
  PutWord(block, kFilterTreeNodeCount, order.size());
  PutWord(block, kFilterTreeRoot, rootAt);
  PutWord(block, kFilterTreeLiterals, literals);
  for (Node n : order) {
    const Item& item = items_[n];
    size_t at = rootAt + offset[n];
    PutWord(block, at, item.kind);
    PutWord(block, at + 2, item.op);
    at += 4;
    for (Node child : item.children) {
      PutWord(block, at, offset[child]);
      at += 2;
    }
    for (size_t w = 0; w < item.words.size(); ++w) {
      // The word at literalWord is a placeholder, replaced by an offset from the start of the
      // literals; child offsets count from the root.
      PutWord(block, at, static_cast<int>(w) == item.literalWord ? literalAt[n] : item.words[w]);
      at += 2;
    }
    std::memcpy(block->data() + literals + literalAt[n], item.literal.data(), item.literal.size());
  }
  return true;
}

}  // namespace host
