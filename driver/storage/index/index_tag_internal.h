// Pieces shared by the tag open and the tag operations.
#pragma once
#include "storage/index/index_tag.h"

// The registry key of a tag: the index path, then "!" and the tag name for MDX tags.
void SetRegistryKey(IndexTag* t, const char* indexPath);
// Slot 13: writes a changed tag header, lowers the use count, and at the last close releases
// the index file, the key and the object.
Result CloseTag(IndexTag* t);
