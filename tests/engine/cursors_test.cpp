// Cursor registration: engine handles for the driver's cursors.
#include "cursors.h"

#include <gtest/gtest.h>

#include <set>

#include "sessions.h"

namespace {

TEST(CursorRegistration, HandlesAreNonZeroDistinctAndFindTheirCursor) {
  int cursors[3];
  uint32_t handles[3];
  // Other registrations may exist in the process, so counts are compared with this baseline and
  // not with zero.
  size_t before = host::RegisteredCursorCount();
  uint32_t client = host::CreateSession();
  ASSERT_TRUE(host::SelectSession(client));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(host::EngineRegisterCursor(&cursors[i], &handles[i]), 0);
  // The set drops duplicates, so a size of 3 means that no two handles are equal.
  EXPECT_EQ(std::set<uint32_t>(handles, handles + 3).size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(handles[i], 0u);
    host::RegisteredCursor found;
    ASSERT_TRUE(host::FindRegisteredCursor(handles[i], &found));
    EXPECT_EQ(found.cursor, &cursors[i]);
    // The registration call takes no client; the entry carries the session selected at that
    // moment.
    EXPECT_EQ(found.client, client);
  }
  EXPECT_EQ(host::RegisteredCursorCount(), before + 3);

  EXPECT_EQ(host::EngineReleaseCursor(handles[1]), 0);
  // A null output turns the lookup into a plain question of whether the handle is known.
  EXPECT_FALSE(host::FindRegisteredCursor(handles[1], nullptr));
  // Released once only; a handle never given out is refused.
  EXPECT_EQ(host::EngineReleaseCursor(handles[1]), ErrInvalidParameter);
  EXPECT_EQ(host::EngineReleaseCursor(0), ErrInvalidParameter);
  // A released handle is not given out again at once.
  uint32_t again = 0;
  ASSERT_EQ(host::EngineRegisterCursor(&cursors[1], &again), 0);
  EXPECT_NE(again, handles[1]);
  // The second handle was released above, so just these three remain. Releasing them must bring
  // the count back to the baseline.
  for (uint32_t h : {handles[0], handles[2], again}) EXPECT_EQ(host::EngineReleaseCursor(h), 0);
  EXPECT_EQ(host::RegisteredCursorCount(), before);
  host::DestroySession(client);
}

TEST(CursorRegistration, RefusesNullArguments) {
  int cursor;
  uint32_t handle = 5;
  EXPECT_EQ(host::EngineRegisterCursor(nullptr, &handle), ErrInvalidParameter);
  // A refused registration leaves the caller's handle variable as it was.
  EXPECT_EQ(handle, 5u);
  EXPECT_EQ(host::EngineRegisterCursor(&cursor, nullptr), ErrInvalidParameter);
}

}  // namespace
