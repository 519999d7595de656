#include "runtime/internal/hooks/start.hpp"

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/capture/worker.hpp"
#include "runtime/internal/hooks/closed_modules.hpp"
#include "runtime/internal/hooks/thread_start.hpp"
#include "runtime/internal/hooks/throw.hpp"
#include "runtime/internal/signals/fatal.hpp"
#include "runtime/internal/signals/namer.hpp"

namespace runtime::detail::hooks {

void startHooks() noexcept {
  setWorkerEntryRoutine(threadStartRoutine());
  installFatalStops();
}

namespace {

// Link the throw and dlclose hooks, which nothing else names.
[[maybe_unused, gnu::used]] bool (*const throwHookKept)() noexcept = throwHookActive;
[[maybe_unused, gnu::used]] bool (*const closeHookKept)() noexcept = closeHookActive;

// Why it exists: a signal's trace is named by the program itself, started
// afresh in a naming mode that must take over before the program's own
// initialisers run (they may fail, print or take long); and a fault in an
// initialiser is to be reported too. So this runs at the first priority:
// a namer does its work here and ends; any other process gets its hooks.
__attribute__((constructor(101))) void startEarly() {
  runNamerIfAsked();
  warmUpUnwinder();
  startHooks();
}

}  // namespace

}  // namespace runtime::detail::hooks
