// The table-creation defaults the engine's configuration may hold under "DRIVERS", "VELLO",
// "TABLE CREATE": "LEVEL", "MDX BLOCK SIZE" and "MEMO FILE BLOCK SIZE".
#pragma once
#include <cstdint>

constexpr int32_t kDefaultTableLevel = 5;
constexpr int32_t kDefaultMdxBlockSize = 4096;
constexpr int32_t kDefaultMemoBlockSize = 1024;

// The configured value of key as a number, or fallback when the configuration has no value.
int32_t ConfiguredCreateValue(const char* key, int32_t fallback);
