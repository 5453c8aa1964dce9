// The cipher's fixed substitution of bytes, used by every step of its keystream.
#pragma once
#include <cstdint>

namespace cipher {

extern const uint8_t kSubstitution[256];

}  // namespace cipher
