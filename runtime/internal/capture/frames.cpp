#include "runtime/internal/capture/frames.hpp"

#include <algorithm>
#include <array>

#include "runtime/internal/platform.hpp"
#include "runtime/internal/signals/fatal.hpp"
#include "runtime/internal/signals/threads.hpp"

namespace runtime {

namespace {
/// The chain of one thread, with its depth beside it: one thread-local base.
/// Zero-initialised, so its use needs no guard.
struct Chain {
  // Exact nesting; past the end of `frames` only while the process is
  // stopping, when the routines that the exit runs are counted, not kept.
  std::size_t depth;
  // One slot more than the limit: the routine that crosses it is recorded
  // too, so the report shows where it was entered.
  std::array<Frame, callDepthLimit + 1> frames;
};
thread_local Chain chain;

/// Entering the outermost routine of a thread, past the chain's end, or
/// into its last slot. The outermost one gives its thread an alternate
/// signal stack, so that the thread's stack overflow reports too.
__attribute__((noinline, cold)) void enterRarely(const void* routine,
                                                 std::uintptr_t record) noexcept {
  if (chain.depth == 0) detail::ensureAlternateStack();
  if (chain.depth >= chain.frames.size()) {
    ++chain.depth;
    return;
  }
  chain.frames[chain.depth++] = {routine, record};
  if (chain.depth == chain.frames.size()) callDepthLimitReached();
}
}  // namespace

std::size_t frameCount() noexcept {
  return std::min(chain.depth, chain.frames.size());
}

const Frame& frameAt(std::size_t i) noexcept {
  return chain.frames[i];
}

void dropFramesBelow(std::uintptr_t record) noexcept {
  if (chain.depth > chain.frames.size()) return;
  while (chain.depth > 0 && chain.frames[chain.depth - 1].record < record) --chain.depth;
}

}  // namespace runtime

// The hooks that -finstrument-functions (GCC) and
// -finstrument-functions-after-inlining (Clang) call around every
// instrumented routine; this file is not instrumented itself. Always built:
// whether a program's routines are instrumented is up to its own build.
//
// GCC calls the exit hook also when an exception leaves a routine; Clang
// does not, so each frame keeps where it stands on the stack, and the start
// of a handler drops the frames below its routine (dropFramesBelow).
extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* routine,
                                                                      void* /*callSite*/) {
  using runtime::chain;
  const std::uintptr_t record = RUNTIME_INCOMING_RECORD();
  const std::size_t next = chain.depth + 1;
  // One comparison for both: depth 0 (next 1) wraps around to the largest
  // value.
  if (next - 2 >= chain.frames.size() - 2) [[unlikely]] {
    runtime::enterRarely(routine, record);
    return;
  }
  runtime::Frame& frame = chain.frames[next - 1];
  frame.routine = routine;
  frame.record = record;
  chain.depth = next;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*routine*/,
                                                                     void* /*callSite*/) {
  if (runtime::chain.depth > 0) --runtime::chain.depth;
}

}  // extern "C"
