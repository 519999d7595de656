// Start-up of the runtime, the first step after the entry keeps its
// command line. The file that starts it records the build's settings for
// it (program_settings.hpp).
#pragma once

#include "runtime/program_settings.hpp"

namespace runtime {

/// Installs the runtime's process-wide hooks: the handlers of fatal signals
/// and of exhausted memory. Called once, before any other module starts.
void startRuntime();

/// Called by every fatal stop (a fatal signal, the call depth limit,
/// exhausted memory, std::terminate) after its report on standard error and
/// before the process ends, with what stopped it in one line. Runs in a
/// signal handler: it may use async-signal-safe calls alone. One hook per
/// process; null removes it.
using FatalStopHook = void (*)(const char* what) noexcept;
void setFatalStopHook(FatalStopHook hook) noexcept;

}  // namespace runtime
