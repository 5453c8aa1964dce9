// The process-wide registry of named objects through which every open of one file finds the
// file object already open: entries of (name, object, class id), newest first, in two lists
// (class ids with high byte 0xCC in the second). Names are compared exactly: they are
// normalised full paths, and two paths that differ in letter case are two files here.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// Class ids of the shared file objects.
constexpr uint16_t kRegistryDbfFile = 0xABCA;
constexpr uint16_t kRegistryIndexTag = 0xABCB;
constexpr uint16_t kRegistryIndexFile = 0xABCC;

// 0, or ErrNoMemory when the entry or its name copy cannot be allocated.
ORVAL_DRIVER_EXPORT Result XBREGISTEROBJ(const char* name, uintptr_t object, uint16_t classId);
// The newest object under name and class id, or 0; with a null name, the object of the first
// entry of the class id's list.
ORVAL_DRIVER_EXPORT uintptr_t XBFINDOBJ(const char* name, uint16_t classId);
// Removes the newest matching entry: 0, or ErrNotFound.
ORVAL_DRIVER_EXPORT Result XBUNREGISTEROBJ(const char* name, uint16_t classId);
