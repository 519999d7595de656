// An alternate signal stack for every thread, so that a thread whose own
// stack overflowed still reports.
#pragma once

#include <cstddef>

namespace runtime::detail {

/// The size of each thread's alternate stack: what a fatal report needs at
/// most (a fault, with the naming process started: 9.2 KB on x86-64, the
/// kernel's signal frame included), with room for a larger signal frame
/// and for sanitized code. tests/runtime/fatal.py measures it.
inline constexpr std::size_t alternateStackSize = std::size_t{64} * 1024;

/// Gives the calling thread an alternate signal stack unless it has one:
/// the main thread a static one, a worker one mapped for it and unmapped
/// when it ends. Not async-signal-safe.
void ensureAlternateStack() noexcept;

}  // namespace runtime::detail
