// One memo value copied from one memo file into another, as pack's memo rebuild does it for
// every value its records keep.
#pragma once
#include <cstdint>

#include "abi/memo_ops.h"

// Writes the value that reference names in source into target as a new value and puts its
// reference into newReference (10 blanks for an empty or absent value). A value the source
// cannot give whole answers its failure (ErrMemoCorrupt for one shorter than its length);
// nothing is written to target for it after a failed read, but a started value may have taken
// blocks there.
Result CopyMemoValue(MemoFile* source, const uint8_t* reference, MemoFile* target, uint8_t* newReference);
