// The memo decision of a table open: the memo file the version byte announces is missing
// (ErrMemoFileMissing), or a 0xF5 table has memo fields, whose memo file is another program's
// FPT file (ErrForeignMemo). An answer remembered for the session, else one the table file
// remembers, else the application's answer to the input request (kind 3, request 4) chooses:
// open without memo data, a new empty memo file with every reference blanked, give up, the FPT
// file converted into a DBT, or the FPT file opened as it is. The file object is being opened:
// its records, descriptors and block access are set up, its memo object is not.
#pragma once
#include <cstdint>

#include "abi/callbacks.h"
#include "abi/result_codes.h"
#include "storage/dbf/dbf_file.h"

// The actions, as they are remembered (bits 6..8).
constexpr uint16_t kMemoActionNone = 0;       // a null memo: memo values read as empty
constexpr uint16_t kMemoActionEmpty = 64;     // RebuildEmptyMemo
constexpr uint16_t kMemoActionGiveUp = 128;   // the open fails with the result met
constexpr uint16_t kMemoActionConvert = 192;  // ConvertFptToDbt
constexpr uint16_t kMemoActionUseFpt = 256;   // the FPT file, the table at the foreign level

// Remembered answers: bit 3 set means bits 6..8 hold an action.
constexpr uint32_t kRememberedMemoAnswer = 0x8;
constexpr uint32_t kRememberedMemoAction = 0x1C0;

// Whether an action answers the result met: the memo-file actions a missing DBT, the FPT ones a
// foreign memo; those that write (an empty memo file, the conversion) never a read-only table.
bool MemoActionFits(uint16_t action, Result met, bool readOnly);

// Fills the input-request block for the result met; returns the number of choices, with the
// action of each choice in actions.
uint16_t BuildMemoPrompt(Result met, bool readOnly, InputRequestBlock* block, uint16_t actions[kInputRequestChoices]);

// Decides and acts for the file being opened. The memo path buffer (kMaxPath + 1) names the FPT
// file once it is opened; the null kind (3 or 4) is the one a null memo reports. forReading: the
// open asked for read-only access, which like a file that cannot be written is offered nothing
// that writes. *opened is 1 when a memo file was created, converted or opened. The result is 0,
// the result met when the decision gives up, or the failure of what it did.
Result DecideMemo(Result met, char* memoPath, uint16_t nullKind, DbfFile* f, bool forReading, uint16_t* opened);

// Blanks the reference of every memo, OLE and binary field of every record and gives the table a
// new, empty memo file at memoPath in the form its version byte names, opened as its memo
// object. The file is held exclusively meanwhile. The references are blanked first, so that a
// rebuild cut short leaves the memo file missing and the question to be asked again.
Result RebuildEmptyMemo(DbfFile* f, const char* memoPath);

// Converts the 0xF5 table's FPT file into a DBT file of the table's companion name, in the form
// the configured level gives, with the FPT file's block size; the version byte becomes 0x83 or
// 0x8B, the FPT file is deleted last and the new file becomes the table's memo object. The
// values keep their blocks, and so the records their references, wherever the new form allows
// it (the level-4 form, and the level-3 form for blocks of 512 bytes): the table header is then
// the one switch from the old file to the new, and a conversion cut short at any point leaves a
// table that reads its values from the file its header names. Otherwise the values are copied
// (CopyMemoValues) and the references rewritten once the new file is complete, before the
// header; a failure puts the old ones back, but a crash while they are written leaves the
// table damaged. memoPath is not used: the paths come from the table's.
Result ConvertFptToDbt(DbfFile* f, const char* memoPath);

// The new references of a copy, kept apart from the records until the new memo file is
// complete: one block number per record and BLOB field, and the ones they replace.
struct MemoReferences {
  uint32_t records;
  uint16_t fields;     // the table's BLOB fields
  uint32_t* blocks;    // records x fields new block numbers (0 for no value)
  uint32_t* previous;  // the block numbers they replace
};

// Copies every value of the table's records from source into target (CopyMemoValue), record by
// record in physical order, through one buffer of kMemoCopyBufferSize bytes; the records stay as
// they are and the new references go into *refs (FreeMemoReferences releases them, also after a
// failure). A value of length 0 gets no block. The first failure ends the copy.
Result CopyMemoValues(DbfFile* f, MemoFile* source, MemoFile* target, MemoReferences* refs);

// Writes the block numbers of refs (useNew) or the ones they replaced (!useNew) into the
// records' BLOB fields; the first failure ends it.
Result StoreMemoReferences(DbfFile* f, const MemoReferences& refs, bool useNew);
void FreeMemoReferences(MemoReferences* refs);
