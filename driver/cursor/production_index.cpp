#include "cursor/production_index.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "abi/messages.h"
#include "create/table_remove.h"
#include "cursor/cursor_slots.h"
#include "cursor/index_build.h"
#include "cursor/index_order.h"
#include "engine/binding.h"
#include "frame/input_request.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"
#include "storage/index/tag_definitions.h"

namespace {

bool IndexItselfDamaged(Result failing) { return failing == ErrIndexDamaged || failing == ErrIndexVersion; }

constexpr AnswerBits kIndexAnswerBits{kRememberedIndexAnswer, kRememberedIndexAction};

bool CdxPresent(const DbfFile* f) {
  char cdx[kMaxPath + 1];
  return EngineSetExtension(cdx, f->path, "CDX") == 0 && EngineFileExists(cdx) == 1;
}

void PutChoice(InputRequestBlock* block, size_t choice, uint16_t keyword, uint16_t help) {
  PutMessage(keyword, block->choices[choice].keyword);
  PutMessage(help, block->choices[choice].help);
}

// Asks the application; anything but a filled-in block gives up, and so does a choice that was
// not offered. The remember flag counts only when the application answered (abort or filled
// in): a failed call or another answer leaves the session's word alone.
uint16_t AskApplication(Result failing, bool cdxPresent, uint16_t level, bool* remember) {
  InputRequestBlock block{};
  uint16_t count = BuildIndexPrompt(failing, cdxPresent, level, &block);
  uint16_t answer = 0;
  *remember = false;
  if (EngineInvokeCallback(0, kCallbackFlagNoCursor, kCallbackInputRequest, sizeof block, &block, &answer) != 0)
    return kIndexActionGiveUp;
  if (answer != kCallbackAnswerFilledIn && answer != kCallbackAnswerAbort) return kIndexActionGiveUp;
  *remember = block.remember != 0;
  if (answer == kCallbackAnswerAbort) return kIndexActionGiveUp;
  uint16_t selected = block.selected;
  if (selected < 1 || selected > count) return kIndexActionGiveUp;
  switch (selected) {
    case 1: return kIndexActionReadOnly;
    case 2: return kIndexActionGiveUp;
    default: return cdxPresent || IndexItselfDamaged(failing) ? kIndexActionRebuild : kIndexActionClearFlag;
  }
}

// The tag definitions a rebuild starts from: those of the damaged index itself, else those of
// the CDX file beside the table. No tag is ErrInconsistent.
Result ReadTagDefinitions(const DbfFile* f, Result failing, const char* indexPath, uint8_t* descs, uint16_t* count) {
  if (IndexItselfDamaged(failing))
    return ReadIndexTags(indexPath, mdx::kMaxTags, descs, count, f->enciphered ? f->tableKey : nullptr);
  char cdx[kMaxPath + 1];
  if (Result r = EngineSetExtension(cdx, f->path, "CDX")) return r;
  return ReadCompoundTags(cdx, mdx::kMaxTags, descs, count);
}

// The orders of the index file at path leave the cursor, closed.
Result CloseOrdersOf(TableCursor* c, const char* path) {
  char key[kMaxPath + 1];
  if (!IndexPathKey(path, key)) return ErrBadIndexName;
  Result first = 0;
  for (IndexOrder** at = &c->orders; *at;) {
    IndexOrder* o = *at;
    if (std::strcmp(o->tag->file->path, key) != 0) {
      at = &o->next;
      continue;
    }
    *at = o->next;
    if (Result r = o->ops->Close(o); r && !first) first = r;
  }
  return first;
}

// Makes every tag of the definitions read, in order, into a new production index at indexPath,
// each filled from the table's records (AddIndex kind 1). The tags of the table's own damaged
// file are its production index whatever its damaged header says of that. A file at indexPath
// that cannot be used is kept aside until every tag is built; when one fails, the new file
// goes, the old one comes back, and the open can be tried again with the files as they were.
// Keeps aside (a copy) the file at indexPath, which cannot be used, or notes that there is none,
// so that the rebuild can be undone.
Result SetAside(const char* indexPath, CreatedFiles* undo) {
  if (!EngineFileExists(indexPath)) return undo->AddFile(indexPath) ? Result{0} : Result{ErrNoMemory};
  if (Result r = undo->AddBackup(indexPath)) return r;
  return DeleteClosedFile(indexPath);
}

Result MakeTags(TableCursor* c, const char* indexPath, bool own, uint8_t* descs, uint16_t count) {
  CreatedFiles undo(1);
  if (!undo.ok()) return ErrNoMemory;
  ProductionState saved{};
  if (Result r = SaveProductionState(c->file, &saved)) return r;
  Result r = SetAside(indexPath, &undo);
  for (uint16_t i = 0; r == 0 && i < count; ++i) {
    uint8_t* desc = descs + static_cast<size_t>(i) * kIndexDescSize;
    if (own) StoreLe16(desc + kIndexDescMaintained, 1);
    r = c->ops->AddIndex(c, 1, kAddIndexAdd, desc, nullptr, nullptr);
  }
  if (r) {
    CloseOrdersOf(c, indexPath);
    undo.Undo();
    RestoreProductionState(c->file, saved);
  } else {
    undo.Keep();
  }
  EngineFree(saved.tagFlags);
  return r;
}

// The rebuild proper: the tag definitions read, then every tag made again from them. No tag is
// ErrInconsistent.
Result RecreateFromTagDefinitions(TableCursor* c, Result failing, const char* indexPath) {
  auto* descs = static_cast<uint8_t*>(EngineAllocZeroed(1, mdx::kMaxTags * kIndexDescSize));
  if (!descs) return ErrNoMemory;
  uint16_t count = 0;
  Result r = ReadTagDefinitions(c->file, failing, indexPath, descs, &count);
  if (r == 0 && count == 0) r = ErrInconsistent;
  if (r == 0) r = MakeTags(c, indexPath, IndexItselfDamaged(failing), descs, count);
  EngineFree(descs);
  return r;
}

// The file is held exclusively around the rebuild. The share-mode change keeps the cursor's
// file and lock valid when it fails, so a failed open releases each once. The new index's
// orders were opened under the exclusive hold, and are opened again in the cursor's own mode.
Result Rebuild(TableCursor* c, Result failing, const char* indexPath) {
  // A cursor that may not write builds no index: refused before any file is set aside.
  if (c->openMode == kOpenReadOnly || c->file->readOnly) return ErrReadOnlyTable;
  const uint16_t before = c->shareMode;
  const bool changed = before != kShareExclusive;
  if (changed && ChangeCursorShareMode(c, kShareExclusive) != 0) return ErrReopenFailed;
  Result r = RecreateFromTagDefinitions(c, failing, indexPath);
  if (changed) {
    if (r == 0) r = CloseOrdersOf(c, indexPath);
    if (Result back = ChangeCursorShareMode(c, before)) r = back;
    if (r == 0) r = c->ops->OpenIndex(c, indexPath, 0, 0);
  }
  return r;
}

Result TakeAction(TableCursor* c, uint16_t action, Result failing, const char* indexPath) {
  switch (action) {
    case kIndexActionReadOnly:
      if (c->openMode != kOpenReadOnly) {
        c->openMode = kOpenReadOnly;
        ApplyReadOnlyPatch(c->ops);
      }
      return 0;
    case kIndexActionClearFlag: c->file->hasProductionIndex = 0; return c->file->ops->WriteTagFlags(c->file, 0);
    case kIndexActionRebuild: return Rebuild(c, failing, indexPath);
    default: return failing;
  }
}

}  // namespace

bool IsValidIndexAction(uint16_t action, bool cdxPresent, uint16_t level, Result failing) {
  if (cdxPresent && level == dbf::kLevelForeign) return action == kIndexActionReadOnly || action == kIndexActionGiveUp;
  if (cdxPresent) return action != kIndexActionClearFlag;
  return action != kIndexActionRebuild || IndexItselfDamaged(failing);
}

uint16_t BuildIndexPrompt(Result failing, bool cdxPresent, uint16_t level, InputRequestBlock* block) {
  *block = InputRequestBlock{};
  uint16_t message = failing == ErrIndexDamaged   ? kMsgIndexDamaged
                     : failing == ErrIndexVersion ? kMsgIndexVersion
                                                  : kMsgIndexUnusable;
  PutMessage(message, block->message);
  PutChoice(block, 0, kMsgReadOnlyKeyword, kMsgReadOnlyHelp);
  PutChoice(block, 1, kMsgCancelKeyword, kMsgCancelHelp);
  uint16_t count = 2;
  if (!cdxPresent && !IndexItselfDamaged(failing)) {
    if (failing != ErrNotSupported) {
      PutChoice(block, 2, kMsgNoIndexKeyword, kMsgNoIndexHelp);
      count = 3;
    }
  } else if (level != dbf::kLevelForeign) {
    if (cdxPresent)
      PutChoice(block, 2, kMsgRebuildFromCdxKeyword, kMsgRebuildFromCdxHelp);
    else
      PutChoice(block, 2, kMsgRebuildIndexKeyword, kMsgRebuildIndexHelp);
    count = 3;
  }
  block->requestId = kRequestProductionIndex;
  block->choiceCount = count;
  block->selected = 1;
  block->remember = 1;
  return count;
}

Result ProductionIndexProcedure(TableCursor* c, Result failing, const char* indexPath) {
  DbfFile* f = c->file;
  const bool cdx = CdxPresent(f);
  uint16_t action = kIndexActionGiveUp;
  auto fits = [&](uint16_t a) { return IsValidIndexAction(a, cdx, f->level, failing); };
  if (!TakeRememberedAnswer(kIndexAnswerBits, f->rememberedActions, fits, &action)) {
    bool rememberInSession = false;
    action = AskApplication(failing, cdx, f->level, &rememberInSession);
    KeepAnswer(kIndexAnswerBits, &f->rememberedActions, rememberInSession, action);
  }
  return TakeAction(c, action, failing, indexPath);
}
