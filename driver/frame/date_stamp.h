// Today's date as the files store it: three bytes, the year less 1900 (modulo 256), the month
// and the day. The security file, index files and their tags stamp their dates so.
#pragma once
#include <cstdint>

// Writes today's date at `at` (3 bytes); leaves them as they are when the engine has no date.
void StampToday(uint8_t* at);
