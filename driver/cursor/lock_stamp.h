// The lock-information field of a record: who last locked or changed it, when, and how often it
// changed. Other programs read it to report lock holders; no lock decision reads it.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct DbfFile;

// Stamps the lock field at field (width bytes, at least 8): two blank count bytes become 0, the
// count goes up by one when counted (65535 wraps to 0), then time, date and the user's name.
void StampLockField(uint8_t* field, uint16_t width, bool counted);

// Stamps the lock field of record (a whole record image of file) when the table has a valid
// one; false when it has none.
bool StampRecordLockField(const DbfFile* file, uint8_t* record, bool counted);

// The stamp of a change written over a record: the lock field continues from previous (the
// record as stored before), whatever the new record holds there, so that a change never takes
// the count back. false when the table has no lock field.
bool StampChangedLockField(const DbfFile* file, const uint8_t* previous, uint8_t* record);
