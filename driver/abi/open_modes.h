// How a table is opened: the engine's four open-mode words of dispatch slot 6 and the values
// they take, and the modes and seek origins of the engine's file services. A cursor keeps its
// open and share mode in these values and reports them in its properties record.
#pragma once
#include <cstdint>

// The engine's four open-mode words, in the order it passes them.
struct OpenModes {
  uint16_t openMode;         // kOpenReadWrite or kOpenReadOnly
  uint16_t shareMode;        // kShareShared or kShareExclusive
  uint16_t translationMode;  // kModePhysical or kModeLogical (field_types.h)
  uint16_t temporary;        // 1 a temporary table
};

constexpr uint16_t kOpenReadWrite = 0;
constexpr uint16_t kOpenReadOnly = 1;
constexpr uint16_t kShareShared = 0;
constexpr uint16_t kShareExclusive = 1;

// The mode of EngineFileOpen and EngineFileOpenReadOnly: other opens may share the file, or
// none may (ErrFileLocked while another holds it).
constexpr uint16_t kFileModeShared = 64;
constexpr uint16_t kFileModeExclusive = 16;

constexpr uint16_t FileModeFor(uint16_t shareMode) {
  return shareMode == kShareExclusive ? kFileModeExclusive : kFileModeShared;
}

// The origins of EngineFileSeek.
constexpr uint16_t kSeekFromStart = 0;
constexpr uint16_t kSeekFromCurrent = 1;
constexpr uint16_t kSeekFromEnd = 2;
