// The start of the runtime in every process, before any static initialiser
// of the program.
#pragma once

namespace runtime::detail::hooks {

/// Links every hook of the runtime into the program and gives the layers
/// below what they need of them: where a worker's trace ends, the fatal
/// stops, the signal handlers. Run at the process's start, and again by
/// `startRuntime`, in case an initialiser changed a handler.
void startHooks() noexcept;

}  // namespace runtime::detail::hooks
