// The security file as the engine reaches it: the object that dispatch slots 33 and 34 hand
// out, whose first member points at its nine operations, and the records those operations
// take: the user record and the protection record of a table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

// The name of the security file in a table's directory.
constexpr char kSecurityFileName[] = "DBSYSTEM.DB";

// Access levels: 1 is the most privileged; a right given at level L is granted to levels 1..L.
constexpr uint16_t kLowestLevel = 1;
constexpr uint16_t kHighestLevel = 8;
constexpr uint16_t kLevelCount = 8;

// Field rights in a protection record.
constexpr uint16_t kProtectNone = 0;
constexpr uint16_t kProtectReadOnly = 1;
constexpr uint16_t kProtectFull = 31;

#pragma pack(push, 1)

// What the user operations take and fill; texts NUL-terminated in their fields.
struct UserRecord {
  uint16_t entryNumber;  // 0: look the user up by names
  char fullName[32];     // at most 25 characters used
  char userName[9];      // at most 8 characters
  char groupName[9];     // at most 8 characters
  char password[17];     // at most 16 characters
  uint16_t level;        // 1..8
};
static_assert(sizeof(UserRecord) == 71);
static_assert(offsetof(UserRecord, userName) == 34);
static_assert(offsetof(UserRecord, groupName) == 43);
static_assert(offsetof(UserRecord, password) == 52);
static_assert(offsetof(UserRecord, level) == 69);

// One field's right at one access level.
struct FieldRightItem {
  uint16_t field;  // 1-based field number
  uint16_t right;  // kProtectNone, kProtectReadOnly or kProtectFull
};
static_assert(sizeof(FieldRightItem) == 4);

#pragma pack(pop)

// One access level's rights on the fields: an array of one item per table field.
struct LevelRights {
  uint16_t level;  // 1..8
  FieldRightItem* fields;
};

// A table's protection: its group and the four levels of the table rights, then the field
// rights of each access level. The members are those of the engine's record, in its order;
// the arrays are the caller's.
struct ProtectionRecord {
  char groupName[9];  // at most 8 characters; empty: the table is not protected
  uint8_t unused[23];
  uint16_t readLevel;
  uint16_t modifyLevel;
  uint16_t insertLevel;
  uint16_t deleteLevel;
  LevelRights levels[kLevelCount];
};
static_assert(offsetof(ProtectionRecord, readLevel) == 32);
static_assert(offsetof(ProtectionRecord, levels) % alignof(LevelRights) == 0);

struct SecurityFile;

struct SecurityFileOps {
  // Walks the entries for the user of the group and hands out the group's table key.
  Result (*Login)(SecurityFile*, const char* group, const char* user, const char* password, uint8_t key[8]);  // 0
  Result (*PutUser)(SecurityFile*, const UserRecord* user, uint16_t add);                      // 1: add 1, change 0
  Result (*GetUser)(SecurityFile*, UserRecord* user);                                          // 2
  Result (*DeleteUser)(SecurityFile*, const UserRecord* user);                                 // 3
  Result (*SetLoginMode)(SecurityFile*, uint16_t loginRequired);                               // 4
  Result (*IsLoginRequired)(SecurityFile*, uint16_t* flag);                                    // 5
  Result (*Close)(SecurityFile*);                                                              // 6: frees the object
  Result (*ProtectTable)(SecurityFile*, const char* tablePath, ProtectionRecord* protection);  // 7
  Result (*GetTableProtection)(SecurityFile*, const char* tablePath, ProtectionRecord* protection);  // 8
};
static_assert(sizeof(SecurityFileOps) == 9 * sizeof(void*));

// What the engine sees of the object.
struct SecurityFileHead {
  const SecurityFileOps* ops;
};
