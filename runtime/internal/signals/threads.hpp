// What the fatal reports need of each thread: whether it is the program's
// main thread, and an alternate signal stack, so that a thread whose own
// stack overflowed still reports.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace runtime::detail {

/// Whether the calling thread is not the one the program started on.
/// Async-signal-safe.
[[nodiscard]] bool onWorkerThread() noexcept;

/// Gives the calling thread an alternate signal stack unless it has one:
/// the main thread a static one, a worker one mapped for it and unmapped
/// when it ends. Not async-signal-safe.
void ensureAlternateStack() noexcept;

/// Starts a thread as pthread_create does, running `routine` on a frame of
/// the runtime's that first gives the thread its alternate signal stack.
int startWithAlternateStack(pthread_t* thread, const pthread_attr_t* attributes,
                            void* (*routine)(void*), void* argument) noexcept;

/// The first address of the routine that every thread started through
/// `startWithAlternateStack` begins in: a worker's trace ends inward of it.
[[nodiscard]] std::uintptr_t threadEntryRoutine() noexcept;

}  // namespace runtime::detail
