// Which thread a trace is taken on: the one the program started on, or a
// worker, whose trace ends at the routine the runtime starts it in rather
// than at `main`.
#pragma once

#include <cstdint>

namespace runtime::detail {

/// Whether the calling thread is not the one the program started on.
/// Async-signal-safe.
[[nodiscard]] bool onWorkerThread() noexcept;

/// The first address of the routine that every thread the runtime starts
/// begins in; a worker's trace ends inward of it. 0 until the layer that
/// starts threads tells it (setWorkerEntryRoutine): a worker's trace then
/// runs on into the C library's start of the thread.
[[nodiscard]] std::uintptr_t workerEntryRoutine() noexcept;
void setWorkerEntryRoutine(std::uintptr_t routine) noexcept;

}  // namespace runtime::detail
