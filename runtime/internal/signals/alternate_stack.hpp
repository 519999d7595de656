// An alternate signal stack for every thread, so that a thread whose own
// stack overflowed still reports.
#pragma once

namespace runtime::detail {

/// Gives the calling thread an alternate signal stack unless it has one:
/// the main thread a static one, a worker one mapped for it and unmapped
/// when it ends. Not async-signal-safe.
void ensureAlternateStack() noexcept;

}  // namespace runtime::detail
