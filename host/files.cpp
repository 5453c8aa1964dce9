// File services. Handles are small integers over POSIX descriptors; reads and writes use
// pread/pwrite at the handle's tracked position, and a write of 0 bytes sets the file's length
// to that position. Share modes are kept with an open-file-description lock on one reserved
// byte: a read lock for shared opens, a write lock for exclusive ones (16).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "abi/open_modes.h"
#include "file_names.h"
#include "file_table.h"
#include "settings.h"
#include "write_failure.h"

namespace host {
namespace {

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

std::mutex g_mutex;
std::vector<std::unique_ptr<OpenFile>> g_files;  // handle h is g_files[h - 1]

// The injected write failure; guarded by g_mutex.
struct WriteFailure {
  std::string fileName;  // empty: none set
  uint64_t budget = 0;   // bytes that may still be written
  bool happened = false;
  bool kill = false;         // the process ends at the failing write, as in a crash
  std::string exchangeName;  // the process dies before exchanging a file of this name
};
WriteFailure g_failure;

bool NameIs(const std::string& path, const std::string& want) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() != want.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(want[i])))
      return false;
  return true;
}

void Die() { raise(SIGKILL); }

bool FailureApplies(const OpenFile& f) { return !g_failure.fileName.empty() && NameIs(f.path, g_failure.fileName); }

void ExchangeHook(const std::string& a, const std::string& b) {
  std::lock_guard lock(g_mutex);
  if (!g_failure.exchangeName.empty() && (NameIs(a, g_failure.exchangeName) || NameIs(b, g_failure.exchangeName)))
    Die();
}

// How many of count bytes a write to f may put down before the injected failure.
uint32_t WritableBytes(const OpenFile& f, uint32_t count) {
  if (!FailureApplies(f) || count <= g_failure.budget) return count;
  return g_failure.happened ? 0 : static_cast<uint32_t>(g_failure.budget);
}

void CountWritten(const OpenFile& f, uint32_t written, bool cut) {
  if (!FailureApplies(f)) return;
  g_failure.budget -= written;
  if (cut) g_failure.happened = true;
  if (cut && g_failure.kill) Die();
}

// A refused permission is the access failure, for reading as for writing: the file is there.
Result OpenFailure(int error, bool forWriting) {
  switch (error) {
    case EACCES:
    case EPERM: return ErrNoWriteAccess;
    case EROFS:
    case ETXTBSY: return forWriting ? ErrNoWriteAccess : ErrCannotOpen;
    case ENOMEM: return ErrNoMemory;
    default: return ErrCannotOpen;
  }
}

// Takes the share-mode lock; a file system without such locks opens without them.
Result TakeShareLock(int fd, bool exclusive, bool fdWritable) {
  struct flock fl {};
  fl.l_type = exclusive && fdWritable ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(kShareModeByte);
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? Result{ErrFileLocked} : Result{0};
}

Result AddFile(int fd, const std::string& path, bool readOnly, bool fdWritable, uint16_t* handle) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ErrCannotOpen;
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->path = path;
  file->device = st.st_dev;
  file->inode = st.st_ino;
  file->readOnly = readOnly;
  file->fdWritable = fdWritable;
  std::lock_guard lock(g_mutex);
  size_t slot = 0;
  while (slot < g_files.size() && g_files[slot]) ++slot;
  if (slot >= 0xFFFF) {
    close(fd);
    return ErrCannotOpen;
  }
  if (slot == g_files.size()) g_files.emplace_back();
  g_files[slot] = std::move(file);
  *handle = static_cast<uint16_t>(slot + 1);
  return 0;
}

bool IsRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result Open(const char* name, uint16_t mode, uint16_t* handle, bool readOnly) {
  if (!handle) return ErrInvalidParameter;
  std::string path;
  if (Result r = ResolveExisting(name, &path)) return r;
  if (!IsRegular(path)) return ErrCannotOpen;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(path.c_str(), O_RDWR | flags);
  bool fdWritable = fd >= 0;
  if (fd < 0) {
    int error = errno;
    // A read-only handle still takes write locks where the file may be opened for writing.
    if (!readOnly) return OpenFailure(error, true);
    fd = open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) return OpenFailure(errno, false);
  }
  if (Result r = TakeShareLock(fd, mode == kFileModeExclusive, fdWritable)) {
    close(fd);
    return r;
  }
  return AddFile(fd, path, readOnly, fdWritable, handle);
}

// Runs op on the open file of handle with the table locked; a bad handle is a bad parameter.
template <typename Op>
Result WithFile(uint16_t handle, Op&& op) {
  std::lock_guard lock(g_mutex);
  OpenFile* f = FindFile(handle);
  return f ? op(*f) : Result{ErrInvalidParameter};
}

Result ReadAt(OpenFile& f, void* buf, uint32_t count, uint32_t* done) {
  uint64_t room = kMaxFileSize - f.position;
  if (count > room) count = static_cast<uint32_t>(room);
  uint32_t total = 0;
  while (total < count) {
    ssize_t n = pread(f.fd, static_cast<char*>(buf) + total, count - total, static_cast<off_t>(f.position) + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.position += total;
      *done = total;
      return ErrReadFailed;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  f.position += total;
  *done = total;
  return 0;
}

Result WriteAt(OpenFile& f, const void* buf, uint32_t count, uint32_t* done) {
  *done = 0;
  if (f.readOnly) return ErrWriteFailed;
  if (count == 0) {
    if (FailureApplies(f) && g_failure.happened) return ErrWriteFailed;
    return ftruncate(f.fd, static_cast<off_t>(f.position)) == 0 ? Result{0} : Result{ErrWriteFailed};
  }
  if (count > kMaxFileSize - f.position) return ErrWriteFailed;
  const uint32_t allowed = WritableBytes(f, count);
  uint32_t total = 0;
  while (total < allowed) {
    ssize_t n =
        pwrite(f.fd, static_cast<const char*>(buf) + total, allowed - total, static_cast<off_t>(f.position) + total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<uint32_t>(n);
  }
  CountWritten(f, total, allowed < count);
  f.position += total;
  *done = total;
  return total == count ? Result{0} : Result{ErrWriteFailed};
}

// The coarsest file times of the file systems tables live on (FAT keeps 2 s): a change made
// within that span of the last one may leave the times as they were.
constexpr int64_t kTimeGrainNs = 2'000'000'000;

int64_t Nanoseconds(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::mutex& FileTableMutex() { return g_mutex; }

OpenFile* FindFile(uint16_t handle) {
  return handle >= 1 && handle <= g_files.size() ? g_files[handle - 1].get() : nullptr;
}

std::vector<OpenFile*> OpenFiles() {
  std::vector<OpenFile*> files;
  for (const auto& f : g_files)
    if (f) files.push_back(f.get());
  return files;
}

Result EngineFileOpen(const char* name, uint16_t mode, uint16_t* handle, uint16_t) {
  return Open(name, mode, handle, false);
}

Result EngineFileOpenReadOnly(const char* name, uint16_t mode, uint16_t* handle, uint16_t) {
  return Open(name, mode, handle, true);
}

// An existing file is never replaced; the new file's handle holds a shared open.
Result EngineFileCreateNew(const char* name, uint16_t* handle, uint16_t) {
  if (!handle) return ErrInvalidParameter;
  std::string path;
  bool exists = false;
  if (Result r = ResolveForCreate(name, &path, &exists)) return r;
  if (exists) return ErrFileAccess;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno == EEXIST ? Result{ErrFileAccess} : OpenFailure(errno, true);
  if (Result r = TakeShareLock(fd, false, true)) {
    close(fd);
    return r;
  }
  return AddFile(fd, path, false, true, handle);
}

Result EngineFileClose(uint16_t handle) {
  std::lock_guard lock(g_mutex);
  OpenFile* f = FindFile(handle);
  if (!f) return ErrInvalidParameter;
  close(f->fd);  // its locks go with its open file description
  g_files[handle - 1].reset();
  return 0;
}

// An offset from the position or from the end is signed.
Result EngineFileSeek(uint16_t handle, uint32_t pos, uint16_t origin, uint32_t* newPos) {
  return WithFile(handle, [&](OpenFile& f) -> Result {
    int64_t base = 0;
    int64_t delta =
        origin == kSeekFromStart ? static_cast<int64_t>(pos) : static_cast<int64_t>(static_cast<int32_t>(pos));
    if (origin == kSeekFromCurrent) {
      base = f.position;
    } else if (origin == kSeekFromEnd) {
      struct stat st;
      if (fstat(f.fd, &st) != 0) return ErrReadFailed;
      base = st.st_size;
    } else if (origin != kSeekFromStart) {
      return ErrInvalidParameter;
    }
    int64_t target = base + delta;
    if (target < 0 || target > static_cast<int64_t>(kMaxFileSize)) return ErrInvalidParameter;
    f.position = static_cast<uint32_t>(target);
    if (newPos) *newPos = f.position;
    return 0;
  });
}

Result EngineFileReadCount(uint16_t handle, void* buf, uint32_t count, uint32_t* done) {
  uint32_t got = 0;
  Result r = WithFile(handle, [&](OpenFile& f) { return ReadAt(f, buf, count, &got); });
  if (done) *done = got;
  return r;
}

// A short read is a failure.
Result EngineFileRead(uint16_t handle, void* buf, uint32_t count) {
  uint32_t got = 0;
  Result r = WithFile(handle, [&](OpenFile& f) { return ReadAt(f, buf, count, &got); });
  return r ? r : got == count ? Result{0} : Result{ErrReadFailed};
}

Result EngineFileWriteCount(uint16_t handle, const void* buf, uint32_t count, uint32_t* done) {
  uint32_t put = 0;
  Result r = WithFile(handle, [&](OpenFile& f) { return WriteAt(f, buf, count, &put); });
  if (done) *done = put;
  return r;
}

Result EngineFileWrite(uint16_t handle, const void* buf, uint32_t count) {
  uint32_t put = 0;
  return WithFile(handle, [&](OpenFile& f) { return WriteAt(f, buf, count, &put); });
}

Result EngineFileCommit(uint16_t handle) {
  return WithFile(handle, [](OpenFile& f) { return fsync(f.fd) == 0 ? Result{0} : Result{ErrWriteFailed}; });
}

Result EngineFileSetSize(uint16_t handle, uint32_t length) {
  return WithFile(handle, [&](OpenFile& f) {
    if (f.readOnly || (FailureApplies(f) && g_failure.happened)) return Result{ErrWriteFailed};
    return ftruncate(f.fd, static_cast<off_t>(length)) == 0 ? Result{0} : Result{ErrWriteFailed};
  });
}

Result EngineFileGetSize(uint16_t handle, uint32_t* length) {
  if (!length) return ErrInvalidParameter;
  return WithFile(handle, [&](OpenFile& f) {
    struct stat st;
    if (fstat(f.fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > kMaxFileSize) return Result{ErrReadFailed};
    *length = static_cast<uint32_t>(st.st_size);
    return Result{0};
  });
}

// Also a file whose permission bits forbid writing, though the open succeeded (as root), and
// one on a read-only file system.
Result EngineFileIsReadOnly(uint16_t handle, uint16_t* flag) {
  if (!flag) return ErrInvalidParameter;
  return WithFile(handle, [&](OpenFile& f) {
    struct stat st;
    struct statvfs vfs;
    bool noWriteBits = fstat(f.fd, &st) == 0 && (st.st_mode & 0222) == 0;
    bool readOnlyFs = fstatvfs(f.fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
    *flag = f.readOnly || !f.fdWritable || noWriteBits || readOnlyFs ? 1 : 0;
    return Result{0};
  });
}

Result EngineFileGetStamp(uint16_t handle, FileStamp* stamp) {
  if (!stamp) return ErrInvalidParameter;
  return WithFile(handle, [&](OpenFile& f) {
    struct stat st;
    struct timespec now;
    if (fstat(f.fd, &st) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return Result{ErrReadFailed};
    const int64_t modified = Nanoseconds(st.st_mtim), changed = Nanoseconds(st.st_ctim);
    *stamp = FileStamp{};
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->size = static_cast<uint64_t>(st.st_size);
    stamp->modifiedNs = modified;
    stamp->changedNs = changed;
    // A later change sets both times to its own moment, which then differs from at least one.
    const int64_t at = Nanoseconds(now);
    stamp->settled = at - modified >= kTimeGrainNs || at - changed >= kTimeGrainNs ? 1 : 0;
    return Result{0};
  });
}

// A file the engine holds open is not deleted (the platform the driver was made for refused
// that, and the driver relies on it).
Result EngineFileDelete(const char* name) {
  std::string path;
  if (Result r = ResolveExisting(name, &path)) return r;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return ErrCannotOpen;
  std::lock_guard lock(g_mutex);
  for (OpenFile* f : OpenFiles())
    if (f->device == st.st_dev && f->inode == st.st_ino) return ErrFileLocked;
  if (unlink(path.c_str()) != 0) return OpenFailure(errno, true);
  return 0;
}

// Never replaces an existing target.
Result EngineFileRename(const char* oldName, const char* newName) {
  std::string from, to;
  bool exists = false;
  if (Result r = ResolveExisting(oldName, &from)) return r;
  if (Result r = ResolveForCreate(newName, &to, &exists)) return r;
  if (exists) return ErrFileAccess;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // File systems without the flag: a hard link fails on an existing target just the same.
  if (error == EINVAL || error == ENOSYS) {
    if (link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? Result{ErrFileAccess} : OpenFailure(errno, true);
    unlink(from.c_str());
    return 0;
  }
  return error == EEXIST ? Result{ErrFileAccess} : OpenFailure(error, true);
}

// Puts source in target's place in one step, so that no one ever sees target half written:
// source takes target's permission bits (and its owner and group where the process may set
// them), then the two names are exchanged; source's name then holds target's old content.
// ErrNotSupported on a file system that cannot exchange names.
Result EngineFileReplace(const char* source, const char* target) {
  std::string from, to;
  if (Result r = ResolveExisting(source, &from)) return r;
  if (Result r = ResolveExisting(target, &to)) return r;
  struct stat was;
  if (stat(to.c_str(), &was) != 0 || !S_ISREG(was.st_mode) || !IsRegular(from)) return ErrCannotOpen;
  if (chmod(from.c_str(), was.st_mode & 07777) != 0) return OpenFailure(errno, true);
  // Only a privileged process may give a file away; the group it may set when it belongs to it.
  if (chown(from.c_str(), was.st_uid, was.st_gid) != 0) static_cast<void>(chown(from.c_str(), -1, was.st_gid));
  ExchangeHook(from, to);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno == EINVAL || errno == ENOSYS ? Result{ErrNotSupported} : OpenFailure(errno, true);
}

uint16_t EngineFileExists(const char* name) { return ExistsMatching(name) ? 1 : 0; }

// Overwrites the target in place, cut to the source's length, so that handles already open on
// the target see the copy. Neither file takes a share lock: the engine's own handles may hold
// both exclusively.
Result EngineFileCopy(const char* source, uint16_t, const char* target, uint16_t) {
  std::string from, to;
  bool exists = false;
  if (Result r = ResolveExisting(source, &from)) return r;
  if (Result r = ResolveForCreate(target, &to, &exists)) return r;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return OpenFailure(errno, false);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (out < 0) {
    Result r = OpenFailure(errno, true);
    close(in);
    return r;
  }
  struct stat a, b;
  Result r = 0;
  if (fstat(in, &a) != 0 || fstat(out, &b) != 0) r = ErrReadFailed;
  bool same = r == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  off_t total = 0;
  char buf[65536];
  while (r == 0 && !same) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r = ErrReadFailed;
    if (n <= 0) break;
    for (ssize_t put = 0; r == 0 && put < n;) {
      ssize_t w = pwrite(out, buf + put, static_cast<size_t>(n - put), total + put);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        r = ErrWriteFailed;
      else
        put += w;
    }
    total += n;
  }
  if (r == 0 && !same && ftruncate(out, total) != 0) r = ErrWriteFailed;
  close(in);
  close(out);
  return r;
}

void FailWritesAfter(const std::string& fileName, uint64_t bytes) {
  std::lock_guard lock(g_mutex);
  g_failure = {};
  g_failure.fileName = fileName;
  g_failure.budget = bytes;
}

void KillAtWriteAfter(const std::string& fileName, uint64_t bytes) {
  std::lock_guard lock(g_mutex);
  g_failure = {};
  g_failure.fileName = fileName;
  g_failure.budget = bytes;
  g_failure.kill = true;
}

void KillBeforeExchange(const std::string& fileName) {
  std::lock_guard lock(g_mutex);
  g_failure = {};
  g_failure.exchangeName = fileName;
}

void ClearWriteFailure() {
  std::lock_guard lock(g_mutex);
  g_failure = {};
}

bool WriteFailureHappened() {
  std::lock_guard lock(g_mutex);
  return g_failure.happened;
}

// Network and cluster file systems are shared drives; a test may fix the answer.
Result EngineIsSharedDrive(const char* name, uint16_t* flag) {
  if (!flag) return ErrInvalidParameter;
  if (int answer = SharedDriveAnswer(); answer >= 0) {
    *flag = answer ? 1 : 0;
    return 0;
  }
  std::string path;
  bool exists = false;
  if (Result r = ResolveForCreate(name, &path, &exists)) return r;
  if (!exists) {
    size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return ErrCannotOpen;
  static constexpr unsigned long kShared[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x01021997,  // 9P
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x0BD00BD0,  // Lustre
      0x01161970,  // GFS2
      0x7461636F,  // OCFS2
  };
  *flag = 0;
  for (unsigned long type : kShared)
    if (static_cast<unsigned long>(fs.f_type) == type) *flag = 1;
  return 0;
}

}  // namespace host
