// The locks other programs hold on a table file, read from the operating system's answers over
// the lock table's byte ranges: the share-mode byte of an exclusive open, the guard and mark
// bytes (both under one lock: the table write lock), and the record region, one answer per
// lock whatever the table's size.
#include "abi/dbf_lock_layout.h"
#include "cursor_internal.h"
#include "file_names.h"
#include "lock_probe.h"

namespace orval {

const char* LockKindName(LockInfo::Kind kind) {
  switch (kind) {
    case LockInfo::Kind::Exclusive: return "exclusive";
    case LockInfo::Kind::Table: return "table";
    case LockInfo::Kind::Guard: return "guard";
    case LockInfo::Kind::Mark: return "mark";
    case LockInfo::Kind::Record: return "record";
  }
  return "?";
}

const char* LockHolderName(LockInfo::Holder holder) {
  switch (holder) {
    case LockInfo::Holder::ThisClient: return "this client";
    case LockInfo::Holder::OtherClient: return "other client";
    case LockInfo::Holder::OtherProgram: return "other program";
  }
  return "?";
}

namespace detail {
namespace {

LockInfo Held(LockInfo::Kind kind, int32_t pid) {
  LockInfo l;
  l.kind = kind;
  l.holder = LockInfo::Holder::OtherProgram;
  l.pid = pid;
  return l;
}

}  // namespace

Status ProbeOtherPrograms(const std::string& path, std::vector<LockInfo>* locks) {
  host::LockProbe probe;
  if (Result r = probe.Open(path.c_str())) return Status(Code{r}, "the table file cannot be read", path);
  if (probe.OpenExclusivelyElsewhere()) locks->push_back(Held(LockInfo::Kind::Exclusive, -1));

  std::vector<host::HeldRange> held;
  if (Result r = probe.Find(dbf::kGuardByte, uint64_t{dbf::kMarkByte} + 1, &held))
    return Status(Code{r}, "the system cannot tell the file's locks", path);
  for (const host::HeldRange& h : held) {
    bool guard = h.start <= dbf::kGuardByte, mark = h.end > dbf::kMarkByte;
    if (guard && mark)
      locks->push_back(Held(LockInfo::Kind::Table, h.pid));
    else
      locks->push_back(Held(guard ? LockInfo::Kind::Guard : LockInfo::Kind::Mark, h.pid));
  }

  if (Result r = probe.Find(dbf::kRecordRegionStart, dbf::kGuardByte, &held))
    return Status(Code{r}, "the system cannot tell the file's locks", path);
  // Higher offsets are lower record numbers.
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    LockInfo l = Held(LockInfo::Kind::Record, it->pid);
    l.firstRecord = dbf::RecordAtLockOffset(static_cast<uint32_t>(it->end - 1));
    l.lastRecord = dbf::RecordAtLockOffset(static_cast<uint32_t>(it->start));
    locks->push_back(l);
  }
  return Status();
}

}  // namespace detail

Status Database::ProbeLocks(const std::string& name, std::vector<LockInfo>* locks, std::string* probed) {
  if (!locks) return Status(Code::InvalidParameter);
  locks->clear();
  if (name.empty() || name.find('\0') != std::string::npos) return Status(Code::InvalidFileName, {}, name);
  std::string path = FullPath(name);
  size_t slash = path.rfind('/');
  bool hasExtension = path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  std::string existing;
  if (!hasExtension && host::ResolveExisting(path.c_str(), &existing) != 0) path += ".DBF";
  if (probed) *probed = host::ResolveExisting(path.c_str(), &existing) == 0 ? existing : path;
  return detail::ProbeOtherPrograms(path, locks);
}

}  // namespace orval
