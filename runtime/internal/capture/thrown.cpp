#include "runtime/internal/capture/thrown.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <span>
#include <typeinfo>

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/capture/frames.hpp"
#include "runtime/internal/platform.hpp"
#include "runtime/internal/unloaded_modules.hpp"

namespace runtime::detail {

namespace {

/// A thrown object of a foreign type and what the runtime keeps for it.
struct Kept {
  const void* object;
  Destroy destroy;
  std::vector<std::uintptr_t> raw;
};

std::mutex keptLock;
std::vector<Kept> kept;
thread_local bool inHook = false;
std::atomic<OwnTraceOf> ownTraceOf{nullptr};

/// The last type found foreign on this thread, while no module has been
/// unloaded since (another type may come to stand at its address): a
/// program throws the same few types again and again, and telling one from
/// ours walks its bases.
struct ForeignType {
  const std::type_info* type;
  std::uintptr_t unloads;
};
thread_local ForeignType lastForeign{nullptr, 0};

OwnTrace ownTrace(void* object, const std::type_info& type) noexcept {
  const std::uintptr_t unloads = unloads::unloadCount();
  if (&type == lastForeign.type && unloads == lastForeign.unloads) return {};
  const OwnTraceOf tell = ownTraceOf.load(std::memory_order_relaxed);
  if (tell == nullptr) return {};
  const OwnTrace own = tell(object, type);
  if (!own.ours) lastForeign = {&type, unloads};
  return own;
}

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

/// Takes the trace of `object` now, if it has none: a thrown object of
/// ours in itself, another in its entry; `keptLock` must not be held.
void takeTraceOnce(void* object, const std::type_info& type) {
  if (const OwnTrace own = ownTrace(object, type); own.ours) {
    if (own.untaken != nullptr) captureThrowTrace(*own.untaken, throwRoutines());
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

Destroy noteOnce(void* object, const std::type_info& type, Destroy destroy) {
  const bool isOurs = ownTrace(object, type).ours;
  if (!isOurs) {
    const std::lock_guard<std::mutex> hold(keptLock);
    kept.push_back({object, destroy, {}});
  }
  if (!platform::matchesThroughDoCatch) takeTraceOnce(object, type);
  return isOurs ? destroy : forget;
}

}  // namespace

void setOwnTraceOf(OwnTraceOf tell) noexcept {
  ownTraceOf.store(tell, std::memory_order_relaxed);
}

Destroy noteThrow(void* object, const std::type_info& type, Destroy destroy) noexcept {
  // The noting's own throws (no memory) are not noted.
  if (inHook) return destroy;
  inHook = true;
  try {
    destroy = noteOnce(object, type, destroy);
  } catch (...) {  // no memory for the trace: the throw goes on without
  }
  inHook = false;
  return destroy;
}

void takeEscapingTrace(void* object, const std::type_info& type) noexcept {
  if (inHook) return;
  inHook = true;
  try {
    takeTraceOnce(object, type);
  } catch (...) {  // no memory for the trace: the object goes without
  }
  inHook = false;
}

void takeTerminatingTrace(std::vector<std::uintptr_t>& raw) {
  captureThrowTrace(raw, throwRoutines());
}

std::vector<std::uintptr_t> thrownTrace(const std::exception_ptr& caught) {
  const void* object = platform::objectOf(caught);
  const std::lock_guard<std::mutex> hold(keptLock);
  const auto it = findKept(object);
  return it != kept.end() ? it->raw : std::vector<std::uintptr_t>{};
}

std::size_t keptTraceCount() {
  const std::lock_guard<std::mutex> hold(keptLock);
  return kept.size();
}

std::span<const std::uintptr_t> throwRoutines() {
  static const auto routines = [] {
    constexpr std::array names{"__cxa_rethrow",
                               "_Unwind_RaiseException",
                               "_Unwind_Resume_or_Rethrow",
                               "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE",
                               "__cxa_call_terminate",
                               "_ZSt9terminatev"};
    std::array<std::uintptr_t, names.size() + 3> found{};
    // The throw as this module's code calls it (the hook, where it is the
    // one), the next one (a sanitizer's wrapper, say), and the C++
    // runtime's own, which the hook may reach through that one.
    found[0] = reinterpret_cast<std::uintptr_t>(&__cxxabiv1::__cxa_throw);
    found[1] = reinterpret_cast<std::uintptr_t>(dlsym(RTLD_NEXT, "__cxa_throw"));
    found[2] = platform::cxxRuntimeThrow();
    for (std::size_t i = 0; i < names.size(); ++i) {
      found[i + 3] = reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, names[i]));
    }
    return found;
  }();
  return routines;
}

}  // namespace runtime::detail
