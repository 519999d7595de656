#include "runtime/internal/capture/thrown.hpp"

#include <dlfcn.h>
#include <unwind.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <span>
#include <typeinfo>

#include "runtime/exceptions.hpp"
#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/capture/frames.hpp"
#include "runtime/internal/platform.hpp"

namespace runtime::detail {

namespace {

using Destroy = void (*)(void*);
// The C++ runtime's throw, with its type information as GCC declares it
// for every throw expression: an untyped pointer.
using Throw = void (*)(void*, void*, Destroy);

/// A thrown object of a foreign type and what the runtime keeps for it.
struct Kept {
  const void* object;
  Destroy destroy;
  std::vector<std::uintptr_t> raw;
};

std::mutex keptLock;
std::vector<Kept> kept;
thread_local bool inHook = false;

/// The kept trace of `object`, or the end; `keptLock` must be held.
std::vector<Kept>::iterator findKept(const void* object) {
  return std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.object == object; });
}

/// Destroys a foreign object in place of its own destructor, and forgets its trace.
void forget(void* object) {
  Destroy destroy = nullptr;
  {
    const std::lock_guard<std::mutex> hold(keptLock);
    const auto it = findKept(object);
    if (it != kept.end()) {
      destroy = it->destroy;
      kept.erase(it);
    }
  }
  if (destroy != nullptr) destroy(object);
}

/// The routines of the C++ runtime that a throw passes through, by their
/// first addresses: those a trace of the throw leaves out.
std::span<const std::uintptr_t> throwRoutines();

/// Takes the trace of `object` now, if it has none: a thrown object of
/// ours in itself, another in its entry; `keptLock` must not be held.
void takeTraceOnce(void* object, const std::type_info& type) {
  void* ours = object;
  if (typeid(Exception).__do_catch(&type, &ours, 1)) {
    auto& e = *static_cast<Exception*>(ours);
    if (e.trace.empty() && e.rawTrace.empty()) captureThrowTrace(e.rawTrace, throwRoutines());
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(keptLock);
    const auto it = findKept(object);
    if (it == kept.end() || !it->raw.empty()) return;
  }
  std::vector<std::uintptr_t> raw;
  captureThrowTrace(raw, throwRoutines());
  const std::lock_guard<std::mutex> hold(keptLock);
  const auto it = findKept(object);
  if (it != kept.end() && it->raw.empty()) it->raw = std::move(raw);
}

/// Notes a throw; returns the destructor to throw with. Where the escape
/// probe works, a trace is taken only when a guard is to receive the
/// object; elsewhere at once.
Destroy noteThrow(void* object, const std::type_info& type, Destroy destroy) {
  void* ours = object;
  const bool isOurs = typeid(Exception).__do_catch(&type, &ours, 1);
  if (!isOurs) {
    const std::lock_guard<std::mutex> hold(keptLock);
    kept.push_back({object, destroy, {}});
  }
  if (!platform::matchesThroughDoCatch) takeTraceOnce(object, type);
  return isOurs ? destroy : forget;
}

using BeginCatch = void* (*)(void*);

Throw nextThrow() {
  static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return next;
}

}  // namespace

void takeEscapingTrace(void* object, const std::type_info& type) noexcept {
  if (inHook) return;
  inHook = true;
  try {
    takeTraceOnce(object, type);
  } catch (...) {  // no memory for the trace: the object goes without
  }
  inHook = false;
}

void takeTerminatingTrace(Exception& record) {
  if (record.trace.empty() && record.rawTrace.empty()) {
    captureThrowTrace(record.rawTrace, throwRoutines());
  }
}

std::vector<std::uintptr_t> thrownTrace(const std::exception_ptr& caught) {
  const void* object = platform::objectOf(caught);
  const std::lock_guard<std::mutex> hold(keptLock);
  const auto it = findKept(object);
  return it != kept.end() ? it->raw : std::vector<std::uintptr_t>{};
}

bool throwHookActive() noexcept {
  return nextThrow() != nullptr;
}

std::size_t keptTraceCount() {
  const std::lock_guard<std::mutex> hold(keptLock);
  return kept.size();
}

}  // namespace runtime::detail

// Both hooks are weak: a program that links the C++ runtime statically
// (-static-libstdc++) keeps the runtime's own routines, and links,
// where two strong ones would clash. Such a program takes its raises'
// traces as ever, those of foreign types not. The reference to the rethrow
// pulls the runtime's throw into such a link, so that ours, which could
// find no next one there, is never the only one.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C++ runtime's name
extern "C" [[noreturn]] void __cxa_rethrow();
[[maybe_unused, gnu::used]] static void (*const realThrowKept)() = __cxa_rethrow;

// The C++ runtime's throw, wrapped: the trace first, then the real throw.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
extern "C" [[noreturn, gnu::weak]] void __cxa_throw(void* object, void* type,
                                                    runtime::detail::Destroy destroy) {
  using namespace runtime::detail;
  const Throw next = nextThrow();
  if (next == nullptr) std::abort();
  if (!inHook) {
    inHook = true;
    try {
      destroy = noteThrow(object, *static_cast<const std::type_info*>(type), destroy);
    } catch (...) {  // no memory for the trace: the throw goes on without
    }
    inHook = false;
  }
  next(object, type, destroy);
  __builtin_unreachable();
}

namespace runtime::detail {

namespace {
std::span<const std::uintptr_t> throwRoutines() {
  static const auto routines = [] {
    constexpr std::array names{"__cxa_rethrow",
                               "_Unwind_RaiseException",
                               "_Unwind_Resume_or_Rethrow",
                               "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE",
                               "__cxa_call_terminate",
                               "_ZSt9terminatev"};
    std::array<std::uintptr_t, names.size() + 2> found{};
    found[0] = reinterpret_cast<std::uintptr_t>(&__cxa_throw);
    found[1] = reinterpret_cast<std::uintptr_t>(nextThrow());
    for (std::size_t i = 0; i < names.size(); ++i) {
      found[i + 2] = reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, names[i]));
    }
    return found;
  }();
  return routines;
}
}  // namespace

}  // namespace runtime::detail

// The C++ runtime's start of a handler, wrapped: the routines that the
// exception left are no longer active. They stood below the handler's
// routine's stack, which is known also where that routine keeps no frame
// record (optimised code, whose frame pointer register may hold anything).
extern "C" [[gnu::visibility("hidden"), gnu::used]] void* options_begin_catch(
    void* exception, std::uintptr_t handlerStack) noexcept {
  static const auto next =
      reinterpret_cast<runtime::detail::BeginCatch>(dlsym(RTLD_NEXT, "__cxa_begin_catch"));
  runtime::dropFramesBelow(handlerStack);
  return next(exception);
}
RUNTIME_WITH_CALLER_STACK(__cxa_begin_catch, options_begin_catch);
