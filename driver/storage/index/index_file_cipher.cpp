// The cipher of a protected table's index: node blocks and the expression part of tag headers,
// enciphered with the table's key on the way to the file and deciphered on the way back, so
// that the cache and the tags only ever see plain bytes.
#include "cipher/table_cipher.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"

namespace {

const uint8_t* KeyOf(const IndexFile* f) { return reinterpret_cast<const uint8_t*>(f->tableKey); }

size_t NodeCipherStart(const IndexFile* f) { return f->isMdx ? mdx::kNodeCipherStart : 0; }

}  // namespace

// Block sizes are multiples of 512, so the lengths always suit the cipher.
void DecipherNode(const IndexFile* f, uint8_t* block) {
  if (!f->enciphered) return;
  const size_t start = NodeCipherStart(f);
  cipher::Decipher(block + start, f->blockSize - start, KeyOf(f));
}

void EncipherNode(const IndexFile* f, uint8_t* block) {
  if (!f->enciphered) return;
  const size_t start = NodeCipherStart(f);
  cipher::Encipher(block + start, f->blockSize - start, KeyOf(f));
}

static_assert(mdx::kTagCipheredSize % 4 == 0);

void DecipherTagHeader(const IndexFile* f, uint8_t* header) {
  if (f->enciphered) cipher::Decipher(header + mdx::kTagKeyExpression, mdx::kTagCipheredSize, KeyOf(f));
}

void EncipherTagHeader(const IndexFile* f, uint8_t* header) {
  if (f->enciphered) cipher::Encipher(header + mdx::kTagKeyExpression, mdx::kTagCipheredSize, KeyOf(f));
}
