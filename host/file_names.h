// Case-blind name resolution for the engine's name-taking services. Each path component is
// taken with its exact spelling when that exists, else the one entry of the directory that
// differs from it only in ASCII letter case; two such entries are ambiguous. "\" separates like
// "/". A name longer than kMaxPath answers ErrInvalidFileName.
#pragma once
#include <string>

#include "services.h"

namespace host {

// The path of an existing entry: ErrCannotOpen when it is missing or ambiguous.
Result ResolveExisting(const char* name, std::string* path);

// The path under which to create (or rename to) name. The directories must exist. When the last
// component exists (in any letter case) *exists is set and that spelling returned; otherwise the
// name keeps the spelling of a sibling with the same base name ("customer.dbf" makes
// "CUSTOMER.MDX" into "customer.mdx"), else it is taken as given.
Result ResolveForCreate(const char* name, std::string* path, bool* exists);

// Whether an entry matches pattern in the last component: ASCII case ignored, "?" standing for
// any one character. The directories are resolved as above.
bool ExistsMatching(const char* pattern);

}  // namespace host
