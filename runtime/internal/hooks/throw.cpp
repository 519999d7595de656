#include "runtime/internal/hooks/throw.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <typeinfo>

#include "runtime/internal/capture/frames.hpp"
#include "runtime/internal/capture/thrown.hpp"
#include "runtime/internal/platform.hpp"

namespace runtime::detail::hooks {

namespace {

// The C++ runtime's throw, with its type information as GCC declares it
// for every throw expression: an untyped pointer.
using Throw = void (*)(void*, void*, Destroy);
using BeginCatch = void* (*)(void*);

/// Where the throw goes on, and with which destructor.
struct ThrowNoted {
  Throw next;
  Destroy destroy;
};

Throw nextThrow() {
  static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return next;
}

}  // namespace

bool throwHookActive() noexcept {
  return nextThrow() != nullptr;
}

}  // namespace runtime::detail::hooks

// Both hooks are weak: a program that links the C++ runtime statically
// (-static-libstdc++) keeps the runtime's own routines, and links,
// where two strong ones would clash. Such a program takes its raises'
// traces as ever, those of foreign types not. The reference to the rethrow
// pulls the runtime's throw into such a link, so that ours, which could
// find no next one there, is never the only one.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C++ runtime's name
extern "C" [[noreturn]] void __cxa_rethrow();
[[maybe_unused, gnu::used]] static void (*const realThrowKept)() = __cxa_rethrow;

// Why it exists: an object of any type, thrown anywhere, shows the trace of
// its throw when it escapes to a guard or ends the process; only the throw
// knows the object while its stack is intact. So the C++ runtime's throw is
// wrapped: the object noted first, then the real throw, jumped to, so that
// the unwinding of every throw meets no frame of the wrapper's (each frame
// costs every throw two look-ups of unwind information).
extern "C" [[gnu::visibility("hidden"), gnu::used]] runtime::detail::hooks::ThrowNoted
options_note_throw(void* object, void* type, runtime::detail::Destroy destroy) noexcept {
  using namespace runtime::detail;
  const hooks::Throw next = hooks::nextThrow();
  if (next == nullptr) std::abort();
  return {next, noteThrow(object, *static_cast<const std::type_info*>(type), destroy)};
}
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
RUNTIME_NOTE_THEN_JUMP(__cxa_throw, options_note_throw);

// Why it exists: Clang calls no exit hook of the frame chain while an
// exception unwinds, so the start of a handler, wrapped, drops the routines
// that the exception left. They stood below the handler's routine's stack,
// which is known also where that routine keeps no frame record (optimised
// code, whose frame pointer register may hold anything).
extern "C" [[gnu::visibility("hidden"), gnu::used]] void* options_begin_catch(
    void* exception, std::uintptr_t handlerStack) noexcept {
  static const auto next =
      reinterpret_cast<runtime::detail::hooks::BeginCatch>(dlsym(RTLD_NEXT, "__cxa_begin_catch"));
  runtime::dropFramesBelow(handlerStack);
  return next(exception);
}
RUNTIME_WITH_CALLER_STACK(__cxa_begin_catch, options_begin_catch);
