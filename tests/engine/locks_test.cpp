#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine_files.h"
#include "held_child.h"
#include "lock_probe.h"
#include "sessions.h"
#include "test_env.h"

namespace locks_test {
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

struct PlainRange {
  off_t start;
  off_t length;
  bool ofd = false;  // an open-file-description lock, else a process-owned one
};

// A process that takes byte-range locks with plain fcntl on a descriptor of its own, as a
// program that knows nothing of the engine would, and holds them until it is let go.
class PlainLocker : public testenv::HeldChild {
 public:
  PlainLocker(const std::string& path, std::vector<PlainRange> ranges)
      : HeldChild([&] {
          int fd = open(path.c_str(), O_RDWR);
          if (fd < 0) return false;
          for (const PlainRange& r : ranges) {
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = r.start;
            fl.l_len = r.length;
            if (fcntl(fd, r.ofd ? F_OFD_SETLK : F_SETLK, &fl) != 0) return false;
          }
          return true;
        }) {
    EXPECT_TRUE(ready());
  }
};

TEST_F(LockFixture, ASessionBoundsTheWaitsWithoutLimit) {
  const uint32_t client = host::CurrentSession();
  EXPECT_EQ(host::LockWait(client), host::kLockWaitForever);
  PlainLocker other(path, {{0xEFFFFFF0, 1}});
  ASSERT_TRUE(host::SetLockWait(client, 0));
  EXPECT_EQ(host::EngineFileLock(a.h, 0xEFFFFFF0, 1, kForever), ErrFileLocked);
  ASSERT_TRUE(host::SetLockWait(client, 30));
  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(host::EngineFileLock(a.h, 0xEFFFFFF0, 1, kForever), ErrFileLocked);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(30));
  // A wait given in milliseconds stays as given; a bounded wait ends with the lock once it goes.
  EXPECT_EQ(host::EngineFileLock(a.h, 0xEFFFFFF0, 1, 0), ErrFileLocked);
  other.Stop();
  EXPECT_EQ(host::EngineFileLock(a.h, 0xEFFFFFF0, 1, kForever), 0);
  ASSERT_TRUE(host::SetLockWait(client, host::kLockWaitForever));
  EXPECT_FALSE(host::SetLockWait(0xFFFFFFF0, 0));
}

TEST_F(LockFixture, TheProbeFindsOtherProcessesLocksAndLeavesOurOwnOut) {
  ASSERT_EQ(host::EngineFileLock(a.h, 0xEFFFFF00, 1, 0), 0);
  ASSERT_EQ(host::EngineFileLock(b.h, 0xEFFFFF10, 4, 0), 0);
  // Two programs: the system answers each one's locks together, not in offset order.
  PlainLocker first(path, {{0xEFFFFFF0, 1}, {0xB46535FE, 1, true}, {0xEFFFFFFE, 2}});
  PlainLocker second(path, {{0xEFFFFF80, 3, true}, {0xEFFFFFF1, 1}});
  host::LockProbe probe;
  ASSERT_EQ(probe.Open(path.c_str()), 0);
  std::vector<host::HeldRange> held;
  ASSERT_EQ(probe.Find(0xB46535FE, 0xEFFFFFFE, &held), 0);
  ASSERT_EQ(held.size(), 4u);
  EXPECT_EQ(held[0].start, 0xB46535FEu);
  EXPECT_EQ(held[0].end, 0xB46535FFu);
  EXPECT_EQ(held[0].pid, -1);  // an open-file-description lock names no process
  EXPECT_EQ(held[1].start, 0xEFFFFF80u);
  EXPECT_EQ(held[1].end, 0xEFFFFF83u);
  EXPECT_EQ(held[2].start, 0xEFFFFFF0u);
  EXPECT_EQ(held[2].pid, first.pid());
  EXPECT_EQ(held[3].start, 0xEFFFFFF1u);
  EXPECT_EQ(held[3].pid, second.pid());
  for (const host::HeldRange& r : held) EXPECT_TRUE(r.write);
  // A range is clipped to the question.
  ASSERT_EQ(probe.Find(0xEFFFFFFF, 0xF0000000, &held), 0);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].start, 0xEFFFFFFFu);
  EXPECT_EQ(held[0].end, 0xF0000000u);
  first.Stop();
  second.Stop();
  ASSERT_EQ(probe.Find(0, 0xF0000000, &held), 0);
  EXPECT_TRUE(held.empty());
}

TEST_F(LockFixture, TheProbeTellsAnExclusiveOpenElsewhere) {
  host::LockProbe probe;
  EXPECT_EQ(probe.Open(dir.File("missing.dbf").c_str()), ErrCannotOpen);
  ASSERT_EQ(probe.Open(path.c_str()), 0);
  // This process's shared opens are no exclusive open elsewhere.
  EXPECT_FALSE(probe.OpenExclusivelyElsewhere());
  a.Close();
  b.Close();
  testenv::HeldChild exclusive([&] {
    uint16_t h = 0;
    return host::EngineFileOpen(path.c_str(), 16, &h, 0) == 0;
  });
  ASSERT_TRUE(exclusive.ready());
  EXPECT_TRUE(probe.OpenExclusivelyElsewhere());
  exclusive.Stop();
  EXPECT_FALSE(probe.OpenExclusivelyElsewhere());
}

}  // namespace
}  // namespace locks_test
