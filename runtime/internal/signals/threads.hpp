// What the fatal reports need of each thread: whether it is the program's
// main thread, and an alternate signal stack, so that a thread whose own
// stack overflowed still reports; every thread the program starts gets
// one before it runs the program's code.
#pragma once

#include <cstdint>

namespace runtime::detail {

/// Whether the calling thread is not the one the program started on.
/// Async-signal-safe.
[[nodiscard]] bool onWorkerThread() noexcept;

/// Gives the calling thread an alternate signal stack unless it has one:
/// the main thread a static one, a worker one mapped for it and unmapped
/// when it ends. Not async-signal-safe.
void ensureAlternateStack() noexcept;

/// The first address of the routine that every thread the program starts
/// begins in, where the runtime's pthread_create is the one: it gives the
/// thread its alternate signal stack, then runs the thread's routine. A
/// worker's trace ends inward of it.
[[nodiscard]] std::uintptr_t threadEntryRoutine() noexcept;

}  // namespace runtime::detail
