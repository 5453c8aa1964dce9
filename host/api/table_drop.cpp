// Removing a table: its file with the memo file and the production index named after it, once
// no cursor of the engine and no other program has the table open.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "abi/dbf_header.h"
#include "block_cache.h"
#include "cursor_internal.h"
#include "file_names.h"
#include "orval/database.h"

namespace orval {
namespace {

constexpr uint16_t kFileKindIndex = 2;
constexpr uint16_t kFileKindMemo = 3;
constexpr uint16_t kExclusive = 16;

// The first bytes of a table file as every open checks them: the version, a header longer than
// its 32 bytes and a date.
bool ReadsAsTable(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  uint8_t h[dbf::kHeaderSize];
  const bool read = pread(fd, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  close(fd);
  if (!read) return false;
  const uint8_t version = h[dbf::kVersion];
  const uint16_t headerLength = static_cast<uint16_t>(h[dbf::kHeaderLength] | h[dbf::kHeaderLength + 1] << 8);
  return ((version & 0x07) == 0x03 || version == 0xF5) && headerLength > dbf::kHeaderSize && h[dbf::kMonth] >= 1 &&
         h[dbf::kMonth] <= 12 && h[dbf::kDay] >= 1 && h[dbf::kDay] <= 31;
}

std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot + 1);
}

std::string WithoutExtension(const std::string& path) {
  const std::string ext = Extension(path);
  return ext.empty() && (path.empty() || path.back() != '.') ? path : path.substr(0, path.size() - ext.size() - 1);
}

}  // namespace

Status Database::DropTable(const std::string& name, std::vector<std::string>* removed) {
  if (removed) removed->clear();
  if (name.empty() || name.find('\0') != std::string::npos) return Status(Code::InvalidFileName, {}, name);
  std::string path = FullPath(name), table;
  if (Extension(path).empty() && host::ResolveExisting(path.c_str(), &table) != 0) path += ".DBF";
  if (host::ResolveExisting(path.c_str(), &table) != 0) return Status(Code::TableNotFound, {}, path);
  if (!ReadsAsTable(table)) return Status(Code::HeaderCorrupt, "the file is not a table", table);
  std::lock_guard lock(engine_->impl_->mutex);
  if (Status s = engine_->BeginDriverCall(session_); !s.ok()) return s;
  // The companion files, named by the driver after the table's extension.
  std::vector<std::string> files;
  for (uint16_t kind : {kFileKindIndex, kFileKindMemo}) {
    char ext[kMaxPath + 1] = {};
    const std::string own = Extension(table);
    std::memcpy(ext, own.c_str(), own.size() < 255 ? own.size() : 255);
    uint16_t code = 0;
    if (engine_->impl_->slots()->GetExtension(engine_->impl_->object, kind, &code, ext) != 0) continue;
    std::string companion;
    if (host::ResolveExisting((WithoutExtension(table) + "." + ext).c_str(), &companion) == 0)
      files.push_back(companion);
  }
  files.push_back(table);
  for (const std::string& f : files) host::cache::DestroyParkedFile(f.c_str());
  uint16_t handle = 0;
  if (Result r = host::EngineFileOpen(table.c_str(), kExclusive, &handle, 0)) {
    if (r == ErrFileLocked) return Status(Code::FileLocked, "the table is open (here or in another program)", table);
    return Status(Code{r}, {}, table);
  }
  host::EngineFileClose(handle);
  for (const std::string& f : files) {
    if (Result r = host::EngineFileDelete(f.c_str())) {
      return Status(Code{r}, r == ErrFileLocked ? "the file is open (here or in another program)" : "", f);
    }
    if (removed) removed->push_back(f);
  }
  return Status();
}

}  // namespace orval
