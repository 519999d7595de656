// Why it exists: a debug build's traces name the program's own routines,
// with their lines, from the frame chain, which -finstrument-functions
// (GCC) and -finstrument-functions-after-inlining (Clang) feed by calling
// these two around every instrumented routine. Weak, so that a program's
// own (a profiler's) are the ones, and link; the chain then records
// nothing. Whether a program's routines are instrumented is up to its own
// build. The work is the frame chain's (capture/frames.cpp).
#include "runtime/internal/hooks/start.hpp"
#include "runtime/internal/platform.hpp"

// The entry passes where its caller's stack stood in place of the call site.
RUNTIME_WITH_CALLER_STACK(__cyg_profile_func_enter, options_enter_frame);
RUNTIME_JUMP_TO(__cyg_profile_func_exit, options_leave_frame);

// An instrumented program gets the fatal stops that the chain calls (the
// call depth limit) also where it never starts the runtime itself.
[[maybe_unused,
  gnu::used]] static void (*const startKept)() noexcept = runtime::detail::hooks::startHooks;
