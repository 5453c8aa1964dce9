// Rewriting a whole table for a change of its protection: a plain table becomes enciphered, an
// enciphered one changes its key or becomes plain again. The new file is written beside the
// table under a temporary name and then put in its place in one step, so that a failure at any
// point leaves the table as it was. Records gain or lose the cipher's padding; the header keeps
// its length. The memo file and the production index change with it (dbf_protection_companions.h)
// and are exchanged just before the table.
#pragma once
#include <cstdint>

#include "abi/security_file.h"
#include "storage/dbf/dbf_file.h"

namespace dbf {

// target null: the table becomes plain; else (a checked protection) it is enciphered with
// newKey under target's group, levels and masks. The object is flushed first; on success it is
// of no further use and is destroyed at its last close, unparked.
Result RewriteProtection(DbfFile* f, const ProtectionRecord* target, const uint8_t* newKey);

}  // namespace dbf
