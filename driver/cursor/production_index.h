// What a table open does when the production index its header announces cannot be used:
// take a remembered answer (the session's, else the table file's) or ask the application
// through the input-request callback, then open read-only without the index, clear the
// header's production-index flag, give up, or rebuild the index.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cursor/table_cursor.h"

// The four actions.
constexpr uint16_t kIndexActionReadOnly = 0;
constexpr uint16_t kIndexActionClearFlag = 1;
constexpr uint16_t kIndexActionGiveUp = 2;
constexpr uint16_t kIndexActionRebuild = 3;

// Remembered answers: bit 2 set means bits 0..1 hold an action.
constexpr uint32_t kRememberedIndexAnswer = 0x4;
constexpr uint32_t kRememberedIndexAction = 0x3;

// The input-request block (callback kind 3), 776 bytes.
constexpr uint16_t kCallbackInputRequest = 3;
constexpr uint16_t kInputRequestSize = 776;
constexpr uint16_t kRequestProductionIndex = 1;
constexpr size_t kRequestCount = 2;
constexpr size_t kRequestSelected = 4;
constexpr size_t kRequestRemember = 6;
constexpr size_t kRequestMessage = 8;
constexpr size_t kRequestTextSize = 128;
constexpr size_t kRequestKeywordSize = 32;
constexpr size_t kRequestChoiceStride = 160;
constexpr size_t RequestKeywordOffset(size_t choice) { return 136 + kRequestChoiceStride * choice; }
constexpr size_t RequestHelpOffset(size_t choice) { return 168 + kRequestChoiceStride * choice; }
// The callback's answers.
constexpr uint16_t kAnswerAbort = 2;
constexpr uint16_t kAnswerFilled = 3;

// Whether a remembered action may be taken for this situation.
bool IsValidIndexAction(uint16_t action, bool cdxPresent, uint16_t level, Result failing);

// Fills the input-request block for the failure; returns the number of choices offered.
uint16_t BuildIndexPrompt(Result failing, bool cdxPresent, uint16_t level, uint8_t* block);

// Runs the procedure for a cursor being opened whose production index at indexPath failed with
// `failing`. The result replaces the failure: 0, `failing` (give up) or the rebuild's result.
Result ProductionIndexProcedure(TableCursor* c, Result failing, const char* indexPath);
