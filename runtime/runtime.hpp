// Start-up of the runtime, the first step after the entry keeps its
// command line. The file that starts it records the build's settings for
// it (program_settings.hpp).
#pragma once

#include "runtime/program_settings.hpp"

namespace runtime {

/// Installs the runtime's process-wide hooks: the handlers of fatal signals
/// and of exhausted memory. Called once, before any other module starts.
void startRuntime();

}  // namespace runtime
