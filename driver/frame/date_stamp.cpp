/*
 * Writes the engine's current date as three bytes; the year 2024 is stored as 124.
 */
#include "frame/date_stamp.h"

#include "engine/binding.h"

void StampToday(uint8_t* at) {
  EngineDate date{};
  if (EngineGetDate(&date) != 0) return;
  at[0] = static_cast<uint8_t>((date.year - 1900) & 0xFF);
  at[1] = static_cast<uint8_t>(date.month);
  at[2] = static_cast<uint8_t>(date.day);
}
