// One thread's frame chain and its push and pop, which the instrumentation's
// hooks run around every instrumented call: inline, so that the hooks are
// the whole of a call's cost, with no jump into another routine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/internal/capture/frames.hpp"

namespace runtime::detail {

/// The chain of one thread, with its depth beside it: one thread-local base.
/// Zero-initialised, so its use needs no guard; its frames are allocated at
/// the thread's first call, once the limit is known.
struct Chain {
  // Exact nesting; past `capacity` only while the process is stopping, when
  // the routines that the exit runs are counted, not kept, or when no room
  // could be had for the frames.
  std::size_t depth;
  // One slot more than the limit: the routine that crosses it is recorded
  // too, so the report shows where it was entered.
  std::size_t capacity;
  Frame* frames;
  bool settled;  // the frames are allocated, or will never be
};

// Initial-exec: the hooks run at every call of an instrumented routine, and
// the dynamic model would call the loader for the address each time (a
// linked program relaxes the call, but not the registers saved around it).
// Hidden: the chain is the runtime's own, in whatever module links it.
[[gnu::tls_model("initial-exec"),
  gnu::visibility("hidden")]] extern constinit thread_local Chain chain;

/// Entering the thread's first routine, past the chain's end, or into its
/// last slot.
[[gnu::visibility("hidden")]] void enterAtLimit(const void* routine, std::uintptr_t stack) noexcept;

/// Entering `routine`, with where its caller's stack stood at the call.
__attribute__((always_inline, no_instrument_function)) inline void pushFrame(
    const void* routine, std::uintptr_t stack) noexcept {
  const std::size_t depth = chain.depth;
  if (depth + 1 >= chain.capacity) [[unlikely]] {
    enterAtLimit(routine, stack);
    return;
  }
  Frame& frame = chain.frames[depth];
  frame.routine = routine;
  frame.stack = stack;
  chain.depth = depth + 1;
}

/// Leaving the innermost routine; never below an empty chain, whatever the
/// instrumentation calls.
__attribute__((always_inline, no_instrument_function)) inline void popFrame() noexcept {
  const std::size_t depth = chain.depth;
  chain.depth = depth - static_cast<std::size_t>(depth != 0);
}

}  // namespace runtime::detail
