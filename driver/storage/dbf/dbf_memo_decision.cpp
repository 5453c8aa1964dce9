// The memo decision: remembered answers, the question to the application, the actions.
#include "storage/dbf/dbf_memo_decision.h"

#include "abi/byte_order.h"
#include "abi/engine_services.h"
#include "abi/messages.h"
#include "engine/binding.h"
#include "frame/input_request.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/memo/memo_file.h"

namespace {

// The flag bit is needed because kMemoActionNone is 0: without it a remembered None would look
// like no answer at all. In the layout the header gives, a remembered kMemoActionConvert is 8 +
// 192 = 200 and a remembered None is 8.
constexpr AnswerBits kMemoAnswerBits{kRememberedMemoAnswer, kRememberedMemoAction};

// The choice and its action share one index, which lets Ask turn the selection back into an
// action. The caller keeps *count below kInputRequestChoices.
void PutChoice(InputRequestBlock* block, uint16_t* actions, uint16_t* count, uint16_t keyword, uint16_t help,
               uint16_t action) {
  PutMessage(keyword, block->choices[*count].keyword);
  PutMessage(help, block->choices[*count].help);
  actions[(*count)++] = action;
}

// Asks the application, or takes the one choice there is as if it had been chosen. The remember
// flag counts only when the application answered (abort or filled in): the session keeps the
// application's answers, not the one choice of a table that may only be read, which would keep
// every later table of the session from being asked.
uint16_t Ask(Result met, bool readOnly, bool* rememberInSession) {
  InputRequestBlock block{};
  uint16_t actions[kInputRequestChoices] = {};
  const uint16_t count = BuildMemoPrompt(met, readOnly, &block, actions);
  // Taken when the callback fails or answers neither abort nor filled in; it equals the first
  // choice BuildMemoPrompt offers for the same result.
  const uint16_t fallback = met == ErrForeignMemo ? kMemoActionUseFpt : kMemoActionNone;
  *rememberInSession = false;
  // Only a foreign memo on a read-only table has a single choice, the FPT file. A missing memo
  // file has at least two, so the application is asked even when the table is read-only.
  if (count == 1) return actions[0];
  uint16_t answer = 0;
  if (EngineInvokeCallback(0, kCallbackFlagNoCursor, kCallbackInputRequest, sizeof block, &block, &answer) != 0)
    return fallback;
  if (answer == kCallbackAnswerAbort) {
    *rememberInSession = block.remember != 0;
    return kMemoActionGiveUp;
  }
  if (answer != kCallbackAnswerFilledIn) return fallback;
  *rememberInSession = block.remember != 0;
  // The selection counts from 1: for a missing file on a writable table, 3 picks actions[2],
  // kMemoActionEmpty. A number outside 1..count becomes kMemoActionNone, for a foreign memo too,
  // and not the fallback.
  return block.selected >= 1 && block.selected <= count ? actions[block.selected - 1] : kMemoActionNone;
}

Result OpenFpt(DbfFile* f, char* memoPath) {
  if (Result r = EngineSetExtension(memoPath, f->path, "FPT")) return r;
  Result r = OpenFptMemo(memoPath, f->readOnly, f->shareMode, f->unshared ? 0 : 1, &f->memo);
  // The level and memoNeed change only after a successful open; ReopenTableMemo later goes by this
  // memoNeed to open the FPT file again.
  if (r == 0) {
    f->level = dbf::kLevelForeign;
    f->memoNeed = dbf::MemoNeed::Fpt;
  }
  return r;
}

Result TakeAction(uint16_t action, Result met, char* memoPath, uint16_t nullKind, DbfFile* f, uint16_t* opened) {
  // *opened is set before the action runs, so it is 1 even when the action fails; success shows
  // only in the result.
  switch (action) {
    case kMemoActionNone: return MakeNullMemo(nullKind, &f->memo);
    case kMemoActionEmpty: *opened = 1; return RebuildEmptyMemo(f, memoPath);
    case kMemoActionConvert: *opened = 1; return ConvertFptToDbt(f, memoPath);
    case kMemoActionUseFpt: *opened = 1; return OpenFpt(f, memoPath);
    default: return met == ErrForeignMemo ? dbf::Report(f, met) : met;  // a missing file is reported already
  }
}

}  // namespace

bool MemoActionFits(uint16_t action, Result met, bool readOnly) {
  switch (action) {
    case kMemoActionNone: return true;
    case kMemoActionGiveUp: return met == ErrMemoFileMissing;
    case kMemoActionEmpty: return met == ErrMemoFileMissing && !readOnly;
    case kMemoActionConvert: return met == ErrForeignMemo && !readOnly;
    case kMemoActionUseFpt: return met == ErrForeignMemo;
    default: return false;
  }
}

uint16_t BuildMemoPrompt(Result met, bool readOnly, InputRequestBlock* block, uint16_t actions[kInputRequestChoices]) {
  *block = InputRequestBlock{};
  PutMessage(kMsgMemoUnusable, block->message);
  uint16_t count = 0;
  if (met == ErrForeignMemo) {
    PutChoice(block, actions, &count, kMsgUseFptKeyword, kMsgUseFptHelp, kMemoActionUseFpt);
    if (!readOnly) PutChoice(block, actions, &count, kMsgConvertMemoKeyword, kMsgConvertMemoHelp, kMemoActionConvert);
  } else {
    PutChoice(block, actions, &count, kMsgNoMemoKeyword, kMsgNoMemoHelp, kMemoActionNone);
    PutChoice(block, actions, &count, kMsgMemoCancelKeyword, kMsgMemoCancelHelp, kMemoActionGiveUp);
    if (!readOnly) PutChoice(block, actions, &count, kMsgEmptyMemoKeyword, kMsgEmptyMemoHelp, kMemoActionEmpty);
  }
  block->requestId = kRequestMemoFile;
  block->choiceCount = count;
  // With these presets, a block returned as filled in but otherwise unchanged means the first
  // choice, kMemoActionUseFpt or kMemoActionNone, with the remember flag on.
  block->selected = 1;
  block->remember = 1;
  return count;
}

Result DecideMemo(Result met, char* memoPath, uint16_t nullKind, DbfFile* f, bool forReading, uint16_t* opened) {
  *opened = 0;
  const bool readOnly = forReading || f->readOnly != 0;
  uint16_t action = met == ErrForeignMemo ? kMemoActionUseFpt : kMemoActionNone;
  auto fits = [&](uint16_t a) { return MemoActionFits(a, met, readOnly); };
  if (!TakeRememberedAnswer(kMemoAnswerBits, f->rememberedActions, fits, &action)) {
    bool rememberInSession = false;
    action = Ask(met, readOnly, &rememberInSession);
    // This runs before TakeAction, so the answer is handed on even if the action then fails. A
    // single choice or a fallback arrives here with rememberInSession false.
    KeepAnswer(kMemoAnswerBits, &f->rememberedActions, rememberInSession, action);
  }
  return TakeAction(action, met, memoPath, nullKind, f, opened);
}
