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

}  // namespace runtime

// The hooks that -finstrument-functions calls around every instrumented
// routine; this file is not instrumented itself. Always built: whether a
// program's routines are instrumented is up to the program's own build.
extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* routine,
                                                                      void* callSite) {
  using runtime::chain;
  using runtime::depth;
  if (depth >= chain.size()) [[unlikely]] {
    ++depth;
    return;
  }
  chain[depth++] = {routine, callSite};
  if (depth == chain.size()) [[unlikely]]
    runtime::callDepthLimitReached();
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*routine*/,
                                                                     void* /*callSite*/) {
  if (runtime::depth > 0) --runtime::depth;
}

}  // extern "C"
