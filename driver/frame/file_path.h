// The normalised form of a file path, the key under which its file object is shared: "." and
// empty components removed, ".." folded into its parent, letter case kept.
#pragma once
#include <cstddef>

// False when the result, with its NUL, would not fit outSize bytes.
bool NormalisePath(const char* path, char* out, size_t outSize);
