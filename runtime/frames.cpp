#include "runtime/frames.hpp"

#include <algorithm>
#include <array>

#include "runtime/fatal.hpp"

namespace runtime {

namespace {
// One slot more than the limit: the routine that crosses it is recorded
// too, so the report shows where it was entered.
thread_local std::array<Frame, callDepthLimit + 1> chain;
// Exact nesting; past the end of `chain` only while the process is
// stopping, when the routines that the exit runs are counted, not kept.
thread_local std::size_t depth = 0;
}  // namespace

std::size_t frameCount() noexcept {
  return std::min(depth, chain.size());
}

const Frame& frameAt(std::size_t i) noexcept {
  return chain[i];
}

void dropFramesBelow(std::uintptr_t stack) noexcept {
  if (depth > chain.size()) return;
  while (depth > 0 && chain[depth - 1].stack < stack) --depth;
}

}  // namespace runtime

// The hooks that -finstrument-functions (GCC) and
// -finstrument-functions-after-inlining (Clang) call around every
// instrumented routine; this file is not instrumented itself. Always built:
// whether a program's routines are instrumented is up to its own build.
//
// GCC calls the exit hook also when an exception leaves a routine; Clang
// does not. So each frame keeps the stack address of its entry hook, and
// entering a routine first drops the frames at or below it, leaving one
// those below it: a live caller always stands higher on the stack than its
// callee.
extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* routine,
                                                                      void* callSite) {
  using runtime::chain;
  using runtime::depth;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (depth >= chain.size()) [[unlikely]] {
    ++depth;
    return;
  }
  while (depth > 0 && chain[depth - 1].stack <= here) [[unlikely]]-- depth;
  chain[depth++] = {routine, callSite, here};
  if (depth == chain.size()) [[unlikely]]
    runtime::callDepthLimitReached();
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*routine*/,
                                                                     void* /*callSite*/) {
  using runtime::chain;
  using runtime::depth;
  if (depth > chain.size()) [[unlikely]] {
    --depth;
    return;
  }
  // The frames of callees that an exception left, then the routine itself.
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  while (depth > 0 && chain[depth - 1].stack < here) [[unlikely]]-- depth;
  if (depth > 0) --depth;
}

}  // extern "C"
