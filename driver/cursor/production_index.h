// What a table open does when the production index its header announces cannot be used:
// take a remembered answer (the session's, else the table file's) or ask the application
// through the input-request callback, then open read-only without the index, clear the
// header's production-index flag, give up, or rebuild the index.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callbacks.h"
#include "cursor/table_cursor.h"

// The four actions.
constexpr uint16_t kIndexActionReadOnly = 0;
constexpr uint16_t kIndexActionClearFlag = 1;
constexpr uint16_t kIndexActionGiveUp = 2;
constexpr uint16_t kIndexActionRebuild = 3;

// Remembered answers: bit 2 set means bits 0..1 hold an action.
constexpr uint32_t kRememberedIndexAnswer = 0x4;
constexpr uint32_t kRememberedIndexAction = 0x3;

// Whether a remembered action may be taken for this situation.
bool IsValidIndexAction(uint16_t action, bool cdxPresent, uint16_t level, Result failing);

// Fills the input-request block for the failure; returns the number of choices offered.
uint16_t BuildIndexPrompt(Result failing, bool cdxPresent, uint16_t level, InputRequestBlock* block);

// Runs the procedure for a cursor being opened whose production index at indexPath failed with
// `failing`. The result replaces the failure: 0, `failing` (give up) or the rebuild's result.
Result ProductionIndexProcedure(TableCursor* c, Result failing, const char* indexPath);
