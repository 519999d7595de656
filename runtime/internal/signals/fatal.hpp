// The fatal stops: a fatal signal, too deep a nesting of calls, memory that
// cannot be obtained. Each writes its report to standard error and ends the
// process with exit status 1.
#pragma once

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

/// The terminate handler: an exception that found no handler is reported as
/// unhandled, with status 1; any other call to std::terminate aborts.
[[noreturn]] void reportTermination() noexcept;

}  // namespace runtime
