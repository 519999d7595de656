// What the fatal reports need of each thread: whether it is the program's
// main thread, and an alternate signal stack, so that a thread whose own
// stack overflowed still reports.
#pragma once

namespace runtime::detail {

/// Whether the calling thread is not the one the program started on.
/// Async-signal-safe.
[[nodiscard]] bool onWorkerThread() noexcept;

/// Gives the calling thread an alternate signal stack unless it has one:
/// the main thread a static one, a worker one mapped for it and unmapped
/// when it ends. Not async-signal-safe.
void ensureAlternateStack() noexcept;

}  // namespace runtime::detail
