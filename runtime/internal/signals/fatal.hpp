// The fatal stops: a fatal signal, too deep a nesting of calls, memory that
// cannot be obtained. Each writes its report to standard error and ends the
// process with exit status 1.
#pragma once

#include <string_view>

namespace runtime {

/// Installs `signalHandler` for SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL,
/// SIGPIPE and SIGTERM (a CI runner's timeout), in that order, on an
/// alternate stack so that a stack overflow is reported too. Other signals
/// keep their default action.
void registerSignalHandler() noexcept;

/// Reports the current call trace and the signal's message, writes what
/// standard output still buffers, and ends the process with status 1. Uses
/// no heap and no stream lock; a signal arriving while it reports ends the
/// process at once, with the same status.
[[noreturn]] void signalHandler(int signal) noexcept;

/// Reports the current call trace and that the call depth limit was
/// reached, then ends the process with status 1. Called by the frame chain
/// when a routine is entered with `callDepthLimit` routines already active.
[[noreturn]] void callDepthLimitReached() noexcept;

/// The new-handler: writes "out of memory" and ends the process with status 1.
[[noreturn]] void raiseOutOfMem() noexcept;

/// Installs the stops that the frame chain calls (its thread's first call
/// gives it an alternate stack, the call depth limit) and the signal
/// handlers.
void installFatalStops() noexcept;

namespace detail {
/// Called by every fatal stop after its report: see `setFatalStopHook`.
using StopHook = void (*)(const char* what) noexcept;
void setStopHook(StopHook hook) noexcept;
/// Hands the stop hook, once, the first line of `what`. Async-signal-safe.
void tellStopHook(std::string_view what) noexcept;
}  // namespace detail

}  // namespace runtime
