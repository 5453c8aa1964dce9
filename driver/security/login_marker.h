// The text of the login-mode marker, the entry whose level records whether the security file
// asks for a login: a setting of the engine's configuration ("DRIVERS", "VELLO", "SECURITY",
// "LOGIN MARKER"), by default the text every security file has used. Every file the driver
// reads and writes must use the same text.
#pragma once
#include <cstddef>

#include "abi/result_codes.h"

constexpr char kDefaultLoginMarker[] = "m%2p&wq7";

// Fills out (9 bytes) with the configured text: 1 to 8 characters 0x21..0x7E, else
// ErrBadConfigValue.
Result ConfiguredLoginMarker(char* out);
