#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_files.h"
#include "test_env.h"

namespace {

using enginetest::Handle;

constexpr uint16_t kShared = 64;
constexpr uint32_t kForever = 0xFFFFFFFF;

struct LockFixture : ::testing::Test {
  testenv::TempDir dir;
  std::string path = dir.File("t.dbf");
  Handle a, b;
  void SetUp() override {
    enginetest::WriteFile(path, "x");
    ASSERT_EQ(host::EngineFileOpen(path.c_str(), kShared, &a.h, 0), 0);
    ASSERT_EQ(host::EngineFileOpen(path.c_str(), kShared, &b.h, 0), 0);
  }
};

TEST_F(LockFixture, TwoHandlesOfOneProcessExcludeEachOther) {
  ASSERT_EQ(host::EngineFileLock(a.h, 0xEFFFFFF0, 8, 0), 0);
  // Held by this process: refused at once, even when asked to wait without limit.
  EXPECT_NE(host::EngineFileLock(b.h, 0xEFFFFFF4, 1, kForever), 0);
  EXPECT_NE(host::EngineFileLock(b.h, 0xEFFFFFE0, 0x20, 0), 0);
  EXPECT_EQ(host::EngineFileLock(b.h, 0xEFFFFFF8, 1, 0), 0);
  // Closing a handle drops its locks, and only its own.
  a.Close();
  EXPECT_EQ(host::EngineFileLock(b.h, 0xEFFFFFF4, 1, 0), 0);
  EXPECT_NE(host::EngineFileLock(b.h, 0xEFFFFFF8, 1, 0), 0);
}

TEST_F(LockFixture, OwnOverlapFailsAndUnlockMustMatchExactly) {
  ASSERT_EQ(host::EngineFileLock(a.h, 100, 10, 0), 0);
  EXPECT_NE(host::EngineFileLock(a.h, 105, 1, 0), 0);
  EXPECT_NE(host::EngineFileLock(a.h, 100, 10, 0), 0);
  EXPECT_EQ(host::EngineFileLock(a.h, 110, 1, 0), 0);
  EXPECT_NE(host::EngineFileUnlock(a.h, 100, 5), 0);
  EXPECT_NE(host::EngineFileUnlock(a.h, 100, 11), 0);
  EXPECT_EQ(host::EngineFileUnlock(a.h, 100, 10), 0);
  EXPECT_NE(host::EngineFileUnlock(a.h, 100, 10), 0);
  // The neighbour survived the unlock beside it.
  EXPECT_NE(host::EngineFileLock(b.h, 110, 1, 0), 0);
  EXPECT_EQ(host::EngineFileLock(b.h, 100, 10, 0), 0);
}

TEST_F(LockFixture, RangesThatCannotBeLocked) {
  EXPECT_EQ(host::EngineFileLock(a.h, 100, 0, 0), ErrInvalidParameter);
  EXPECT_EQ(host::EngineFileLock(a.h, 0xEFFFFFFF, 2, 0), ErrInvalidParameter);  // the share-mode byte
  EXPECT_EQ(host::EngineFileLock(0, 100, 1, 0), ErrInvalidParameter);
  EXPECT_EQ(host::EngineFileLock(a.h, 0xB46535FE, 1000000000, 0), 0);
  EXPECT_EQ(host::EngineFileUnlock(a.h, 0xB46535FE, 1000000000), 0);
}

// Runs child in a forked process. The child first closes the handles it inherited, so that only
// the system's locks stand between the two processes (the parent's stay: it still holds them).
template <typename Child>
pid_t Fork(LockFixture& f, Child&& child) {
  pid_t pid = fork();
  if (pid == 0) {
    host::EngineFileClose(f.a.h);
    host::EngineFileClose(f.b.h);
    f.a.h = f.b.h = 0;
    _exit(child());
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LockFixture, AnotherProcessIsRefusedAndAWaitEndsWhenTheLockGoes) {
  ASSERT_EQ(host::EngineFileLock(a.h, 0xEFFFFFFE, 1, 0), 0);
  pid_t refused = Fork(*this, [&] {
    uint16_t h = 0;
    if (host::EngineFileOpen(path.c_str(), kShared, &h, 0)) return 10;
    if (host::EngineFileLock(h, 0xEFFFFFFE, 1, 0) == 0) return 11;
    if (host::EngineFileLock(h, 0xEFFFFFFE, 1, 50) == 0) return 12;
    return host::EngineFileLock(h, 0xEFFFFFFF, 1, 0) == 0 ? 0 : 13;
  });
  EXPECT_EQ(ExitStatus(refused), 0);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(host::EngineFileUnlock(a.h, 0xEFFFFFFE, 1), 0);
  pid_t holder = Fork(*this, [&] {
    uint16_t h = 0;
    if (host::EngineFileOpen(path.c_str(), kShared, &h, 0) || host::EngineFileLock(h, 100, 1, 0)) return 20;
    char c = 1;
    if (write(ready[1], &c, 1) != 1) return 21;
    usleep(200 * 1000);
    return 0;  // the lock goes with the process
  });
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_NE(host::EngineFileLock(a.h, 100, 1, 0), 0);
  EXPECT_EQ(host::EngineFileLock(a.h, 100, 1, 30000), 0);
  EXPECT_EQ(ExitStatus(holder), 0);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
