// The name tree of an MDX tag table: a binary search tree over the tag entries by name, kept in
// the entries' left, right and parent bytes (entry numbers, 0 for none), its root in entry 0's
// right byte. Lookups scan the entries; adding and deleting a tag keep the tree. Pure functions
// over the 1536-byte table; every number read is checked against the tags in use.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

// < 0, 0, > 0 as name a sorts before, with or after name b.
using TagNameCompare = int (*)(const char* a, const char* b, void* context);

// Places entry `entry` (whose name is in place; tags 1..entry - 1 already in the tree) into the
// tree. ErrTagExists for a name that is there; ErrFileCorrupt for a tree that does not hold.
Result NameTreeInsert(uint8_t* table, uint8_t entry, TagNameCompare compare, void* context);

// Takes entry `entry` out of the tree of tagsInUse entries (a node with two children gives way
// to its successor), moves the last entry into its slot and clears the last slot.
Result NameTreeRemove(uint8_t* table, uint8_t tagsInUse, uint8_t entry);

// The tree's own consistency: every number within the tags in use, parents that match their
// children, each entry reached once from the root, and names in order.
bool NameTreeHolds(const uint8_t* table, uint8_t tagsInUse, TagNameCompare compare, void* context);
