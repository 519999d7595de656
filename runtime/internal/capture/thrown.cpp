#include "runtime/internal/capture/thrown.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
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

/// Takes the trace of a throw; returns the destructor to throw with.
Destroy keepTrace(void* object, const std::type_info& type, Destroy destroy) {
  void* ours = object;
  if (typeid(Exception).__do_catch(&type, &ours, 1)) {
    auto& e = *static_cast<Exception*>(ours);
    if (e.trace.empty() && e.rawTrace.empty()) captureRawTrace(e.rawTrace);
    return destroy;
  }
  Kept entry{object, destroy, {}};
  captureRawTrace(entry.raw);
  const std::lock_guard<std::mutex> hold(keptLock);
  kept.push_back(std::move(entry));
  return forget;
}

using BeginCatch = void* (*)(void*);

Throw nextThrow() {
  static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return next;
}

}  // namespace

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
      destroy = keepTrace(object, *static_cast<const std::type_info*>(type), destroy);
    } catch (...) {  // no memory for the trace: the throw goes on without
    }
    inHook = false;
  }
  next(object, type, destroy);
  __builtin_unreachable();
}

// The C++ runtime's start of a handler, wrapped: the routines that the
// exception left are no longer active. Called from the handler's routine,
// whose frame record its frame in the chain holds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wframe-address"
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
extern "C" [[gnu::weak]] void* __cxa_begin_catch(void* exception) noexcept {
  static const auto next =
      reinterpret_cast<runtime::detail::BeginCatch>(dlsym(RTLD_NEXT, "__cxa_begin_catch"));
  runtime::dropFramesBelow(RUNTIME_CALLER_RECORD());
  return next(exception);
}
#pragma GCC diagnostic pop
