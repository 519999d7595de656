// Why it exists: a debug build's traces name the program's own routines,
// with their lines, from the frame chain, which -finstrument-functions
// (GCC) and -finstrument-functions-after-inlining (Clang) feed by calling
// these two around every instrumented routine. Weak, so that a program's
// own (a profiler's) are the ones, and link; the chain then records
// nothing. Whether a program's routines are instrumented is up to its own
// build. The chain's push and pop are inline (capture/chain.hpp): the
// hooks are the whole of a call's cost.
#include "runtime/internal/capture/chain.hpp"
#include "runtime/internal/hooks/start.hpp"
#include "runtime/internal/platform.hpp"

// The entry hook records where its caller's stack stood at the call, in
// place of the call site (the caller of a call into no code is found from
// it).
#if defined(RUNTIME_CALLER_STACK)
extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
[[gnu::weak]] __attribute__((no_instrument_function)) void __cyg_profile_func_enter(
    void* routine, void* /*callSite*/) {
  runtime::detail::pushFrame(routine, RUNTIME_CALLER_STACK());
}
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
[[gnu::weak]] __attribute__((no_instrument_function)) void __cyg_profile_func_exit(
    void* /*routine*/, void* /*callSite*/) {
  runtime::detail::popFrame();
}
}  // extern "C"
#else
extern "C" {
[[gnu::visibility("hidden"), gnu::used]] __attribute__((no_instrument_function)) void
options_enter_frame(void* routine, std::uintptr_t stack) {
  runtime::detail::pushFrame(routine, stack);
}
[[gnu::visibility("hidden"), gnu::used]] __attribute__((no_instrument_function)) void
options_leave_frame() {
  runtime::detail::popFrame();
}
}  // extern "C"
RUNTIME_WITH_CALLER_STACK(__cyg_profile_func_enter, options_enter_frame);
RUNTIME_JUMP_TO(__cyg_profile_func_exit, options_leave_frame);
#endif

// An instrumented program gets the fatal stops that the chain calls (the
// call depth limit) also where it never starts the runtime itself.
[[maybe_unused,
  gnu::used]] static void (*const startKept)() noexcept = runtime::detail::hooks::startHooks;
