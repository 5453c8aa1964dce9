// Loading, starting and stopping the driver, and the calls through its dispatch slots.
#include "orval/engine.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "abi/driver_entry.h"
#include "callbacks.h"
#include "drivers.h"
#include "engine_config.h"
#include "engine_impl.h"
#include "error_stack.h"
#include "lgx01.h"
#include "orval/cursor.h"
#include "orval/security.h"
#include "sessions.h"

namespace orval {

namespace {

constexpr char kDriverFile[] = "liborvdrv01.so";
constexpr char kEngineModuleName[] = "ORVAL01.DLL";

// Only one driver can run in a process: its state is module-wide.
std::atomic<bool> g_started{false};

// The field need not be terminated: strnlen stops at size when the text fills it, and at the first
// NUL otherwise.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The directory this module was loaded from, with a trailing "/"; empty when unknown.
std::string ModuleDirectory() {
  // dladdr is asked about this function's own address, so it answers for the module that contains
  // this code and not for the main program.
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  // Keeps the slash: "/opt/lib/x.so" has its last one at index 8, so the first 9 characters,
  // "/opt/lib/", are returned.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// Hands EngineInvokeCallback's calls to the Engine that registered for their kind.
struct CallbackBridge {
  // context is the Engine that SetCallback registered. Unload takes the registrations back, so the
  // pointer is not used after the Engine is gone.
  static Result Call(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
    CallbackCall c;
    c.cursor = call.cursor;
    c.word = call.word;
    c.kind = static_cast<CallbackKind>(call.kind);
    // A view of the caller's bytes, not a copy: what the handler writes there the caller sees, and
    // the span must not be kept after the handler returns.
    c.data = std::span<uint8_t>(call.data, call.length);
    // The handler was removed between the lookup and the call: the driver keeps its default.
    return static_cast<Engine*>(context)->Invoke(c, answer) ? Result{0} : Result{ErrNotSupported};
  }
};

Engine::Engine() : impl_(std::make_unique<Impl>()) {}

std::string Engine::DefaultConfigPath() { return detail::DefaultConfigPath(); }

Status Engine::Start(const EngineOptions& options, std::unique_ptr<Engine>* engine) {
  if (!engine) return Status(Code::InvalidParameter);
  engine->reset();
  // The exchange tests and claims the flag in one step, so of two threads starting at once only
  // one goes on.
  if (g_started.exchange(true)) return Status(Code::InUse, "an engine is started already in this process");
  std::unique_ptr<Engine> e(new Engine());
  Status s = e->Load(options);
  if (!s.ok()) {
    // Load may have stopped at any step; Unload undoes those that were done. The flag is released
    // only afterwards, so no second driver can start while this one is still loaded. When e is
    // then destroyed, its Shutdown finds nothing loaded and leaves the flag alone, which by then
    // may belong to another Engine.
    e->Unload();
    g_started = false;
    return s;
  }
  *engine = std::move(e);
  return s;
}

Status Engine::Load(const EngineOptions& options) {
  std::lock_guard lock(impl_->mutex);
  std::string configPath;
  // The configuration comes first: BuildStartupEntries reads the sections it leaves loaded, and a
  // bad value is reported before any module is opened.
  if (Status s = detail::LoadConfiguration(options, &configPath); !s.ok()) return s;
  detail::StartupEntries entries;
  if (Status s = detail::BuildStartupEntries(options, &entries); !s.ok()) return s;

  // When the module directory is unknown the path is the bare file name, which dlopen looks up in
  // the system's library search path.
  std::string path = options.driverPath.empty() ? ModuleDirectory() + kDriverFile : options.driverPath;
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later driver call.
  // RTLD_LOCAL keeps the driver's symbols out of the lookup for other modules, so they are reached
  // through this handle.
  impl_->module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!impl_->module) {
    const char* why = dlerror();
    return Status(Code::ModuleNotFound, std::string("the driver module cannot be loaded: ") + (why ? why : "?"), path);
  }
  auto init = reinterpret_cast<DriverEntryProc>(dlsym(impl_->module, kDriverEntryName));
  if (!init) return Status(Code::EntryNotFound, "the driver module has no XDRVINIT", path);

  impl_->session = host::CreateSession();
  // The session is selected and the error stack emptied before init runs, so that DriverFailure
  // below reports only what init itself left there.
  host::SelectSession(impl_->session);
  DriverStartInfo start{kEngineModuleName};
  host::ClearReportedErrors();
  DriverObject* object = nullptr;
  if (Result r = init(entries.count(), entries.fields(), entries.record(), &start, &object)) {
    Status failed = DriverFailure(r);
    return Status(Code{r}, "the driver did not start: " + failed.message(), failed.path());
  }
  // Success without a usable driver object is a fault of the module, never a started driver.
  if (!object || !object->dispatchTable || !object->dispatchTable->Shutdown)
    return Status(Code::InvalidState, "the driver module started no driver", path);
  // From here on Unload calls the driver's Shutdown. The object is stored only after the checks
  // above, because slots() and Unload use its dispatch table without testing it.
  impl_->object = object;
  host::RegisterDriver(object->typeName, object);

  settings_.typeName = FixedText(object->typeName, sizeof object->typeName);
  settings_.langDriver = FixedText(object->langDriverName, sizeof object->langDriverName);
  // The language driver pointer may be null; its id and code page are then reported as 0.
  settings_.langDriverId = object->langDriver ? Lgx01Id(object->langDriver) : 0;
  settings_.codePage = object->langDriver ? Lgx01CodePage(object->langDriver) : 0;
  settings_.localShare = object->localShare;
  settings_.mdxBlockSize = object->mdxBlockSize;
  settings_.tableLevel = object->tableLevel;
  settings_.driverPath = path;
  settings_.configPath = configPath;
  return Status();
}

// Takes down whatever Load built, in reverse order of dependence. Each part is tested on its own
// and zeroed afterwards, so a half-loaded Engine is handled and a second run does nothing.
void Engine::Unload() {
  std::lock_guard lock(impl_->mutex);
  for (const auto& [kind, handler] : impl_->callbacks) host::SetCallbackHandler(kind, nullptr, nullptr);
  impl_->callbacks.clear();
  if (impl_->object) {
    // The loops below take the last entry until the list is empty, so CloseAdapter and CloseObject
    // must remove their object from it. Both need a living driver and therefore come before
    // Shutdown.
    host::ClearReportedErrors();
    while (!impl_->cursors.empty()) impl_->cursors.back()->CloseAdapter();
    while (!impl_->securityFiles.empty()) impl_->securityFiles.back()->CloseObject();
    host::RegisterDriver(impl_->object->typeName, nullptr);
    // Shutdown is code inside the module, so it must return before dlclose unmaps it.
    impl_->slots()->Shutdown(impl_->object);
    impl_->object = nullptr;
  }
  if (impl_->module) {
    dlclose(impl_->module);
    impl_->module = nullptr;
  }
  if (impl_->session) {
    host::DestroySession(impl_->session);
    impl_->session = 0;
  }
}

// Shut down already is the usual case here, not a failure.
Engine::~Engine() { static_cast<void>(Shutdown()); }

// The lock is recursive, so Unload can take it again. g_started falls only after the driver is
// gone, and only for an Engine that had something loaded; a repeated call returns InvalidState
// without touching it.
Status Engine::Shutdown() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->object && !impl_->module) return Status(Code::InvalidState, "the engine is shut down");
  Unload();
  g_started = false;
  return Status();
}

// Each driver call starts with this, under the caller's lock, which must be held until the results
// and errors are read. Client 0 selects the engine's own session.
Status Engine::BeginDriverCall(uint32_t client) const {
  if (!impl_->object) return Status(Code::InvalidState, "the engine is shut down");
  host::SelectSession(client ? client : impl_->session);
  // What the error stack holds afterwards was reported by this call.
  host::ClearReportedErrors();
  return Status();
}

Status Engine::DriverFailure(uint16_t code) const {
  std::string message = ResultMessage(Code{code}), path, field;
  // The driver may name the file and, after it, the field a failure concerns.
  std::vector<host::ReportedError> errors = host::ReportedErrors();
  // Walks from the last report to the first and takes the last path, and a field only if it was
  // reported after that path. Path A, path B, field X gives B and X; path A, field X, path B gives
  // B and no field.
  for (auto e = errors.rbegin(); e != errors.rend(); ++e) {
    if (e->contextKind == kContextFieldName) {
      if (field.empty() && path.empty()) field = e->text;
    } else if (path.empty()) {
      path = e->text;
    }
  }
  if (!field.empty()) message += " (field " + field + ")";
  return Status(Code{code}, message, path, field);
}

void Engine::SetCallback(CallbackKind kind, CallbackHandler handler) {
  std::lock_guard lock(impl_->mutex);
  auto k = static_cast<uint16_t>(kind);
  if (handler) {
    // Stored before it is registered, so that a call arriving through the bridge finds it in the
    // map.
    impl_->callbacks[k] = std::move(handler);
    host::SetCallbackHandler(k, &CallbackBridge::Call, this);
  } else {
    impl_->callbacks.erase(k);
    host::SetCallbackHandler(k, nullptr, nullptr);
  }
}

// Returns false, with *answer untouched, when no handler is set for the kind.
bool Engine::Invoke(CallbackCall& call, uint16_t* answer) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->callbacks.find(static_cast<uint16_t>(call.kind));
  if (it == impl_->callbacks.end()) return false;
  // A handler may replace itself; keep this one alive until it returns.
  CallbackHandler handler = it->second;
  *answer = handler(call);
  return true;
}

Status Engine::SetLogin(const std::string& user, const std::string& group, const Secret& password) {
  std::lock_guard lock(impl_->mutex);
  // The login belongs to the engine's session, not to one that a Database created for itself. Note
  // the order of the arguments: group before user.
  if (!host::SetCredentials(impl_->session, group, user, password.view()))
    return Status(Code::InvalidParameter, "a user name, group or password is longer than 31 characters");
  return Status();
}

void Engine::ClearLogin() {
  std::lock_guard lock(impl_->mutex);
  host::SetCredentials(impl_->session, "", "", "");
}

Status Engine::SetSecurityFile(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  if (!host::SetSecurityPath(impl_->session, path)) return Status(Code::InvalidFileName, {}, path);
  return Status();
}

uint32_t Engine::RememberedAnswers() const {
  std::lock_guard lock(impl_->mutex);
  return host::RememberedAnswers(impl_->session);
}

void Engine::ForgetAnswers() {
  std::lock_guard lock(impl_->mutex);
  host::SetRememberedAnswers(impl_->session, 0);
}

}  // namespace orval
