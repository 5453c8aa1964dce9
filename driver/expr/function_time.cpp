// The time functions: TIME and SECONDS (the time of day from the engine's clock) and ELAPSED
// (seconds between two time texts).
#include <cstdio>

#include "engine/binding.h"
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr size_t kTimeTextLength = 8;  // hh:mm:ss

struct TimeOfDay {
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};

TimeOfDay Now() {
  uint16_t hours = 0, minutes = 0, milliseconds = 0;  // milliseconds within the minute
  EngineGetTime(&hours, &minutes, &milliseconds);
  return TimeOfDay{hours, minutes, milliseconds / 1000, milliseconds / 10 % 100};
}

// hh * 3600 + mm * 60 + ss of a time text's first 8 characters: three runs of digits, each
// after one separating character.
int64_t SecondsOf(TextView t) {
  const size_t end = t.length < kTimeTextLength ? t.length : kTimeTextLength;
  int64_t part[3] = {0, 0, 0};
  size_t i = 0;
  for (int64_t& value : part) {
    for (; i < end && t.text[i] >= '0' && t.text[i] <= '9'; ++i) value = value * 10 + (t.text[i] - '0');
    ++i;
  }
  return part[0] * 3600 + part[1] * 60 + part[2];
}

}  // namespace

// With an argument (any value) the hundredths follow after a point.
void FnTime(int argCount) {
  DropOptional(argCount, 1);
  const TimeOfDay now = Now();
  char text[64];
  const int length =
      argCount == 1
          ? std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", now.hours, now.minutes, now.seconds, now.hundredths)
          : std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hours, now.minutes, now.seconds);
  PushText(text, static_cast<size_t>(length));
}

void FnSeconds(int) {
  const TimeOfDay now = Now();
  const int64_t hundredths = ((int64_t{now.hours} * 60 + now.minutes) * 60 + now.seconds) * 100 + now.hundredths;
  Push(MakeFloat(hundredths / 100.0L));
}

// The texts may hold more digits than a clock shows, so the difference is worked out in 64
// bits and is a float when it leaves 32 bits.
void FnElapsed(int) {
  const TextView second = ToText(Pop());
  const TextView first = ToText(Pop());
  Push(IntegerOrFloat(SecondsOf(first) - SecondsOf(second)));
}
