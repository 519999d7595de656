#include "runtime/internal/capture/frames.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

// The program's record of its limit, which runtime/program_settings.hpp
// declares for the program's side.
extern "C" const std::size_t options_call_depth_limit;

namespace runtime {

namespace {
std::atomic<void (*)() noexcept> threadStarts{nullptr};
std::atomic<void (*)() noexcept> limitReached{nullptr};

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
// Initial-exec: the entry hooks run at every call of an instrumented routine,
// and the dynamic model would call the loader for the address each time (a
// linked program relaxes the call, but not the registers saved around it).
[[gnu::tls_model("initial-exec")]] thread_local Chain chain;

/// Frees a thread's frames when it ends; from then on calls are counted only.
struct ChainOwner {
  ChainOwner() = default;
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;
  ~ChainOwner() {
    Frame* const frames = chain.frames;
    chain.capacity = 0;
    chain.frames = nullptr;
    std::free(frames);
  }
};

/// The thread's first call: room for the limit's frames, and an alternate
/// signal stack, so that the thread's stack overflow reports too. malloc
/// rather than new, which a program may replace with an instrumented
/// routine of its own; not zeroed (32 KB at the default limit, a tenth of
/// what a test program's start-up costs beyond a C++ hello world's): a
/// slot is written before it is read.
void allocateChain() noexcept {
  chain.settled = true;
  if (const auto starts = threadStarts.load(std::memory_order_relaxed)) starts();
  const std::size_t capacity = callDepthLimit() + 1;
  auto* const frames = static_cast<Frame*>(std::malloc(capacity * sizeof(Frame)));
  if (frames == nullptr) return;
  thread_local ChainOwner owner;
  chain.frames = frames;
  chain.capacity = capacity;
}

/// Entering the thread's first routine, past the chain's end, or into its
/// last slot.
__attribute__((noinline, cold)) void enterAtLimit(const void* routine,
                                                  std::uintptr_t stack) noexcept {
  if (!chain.settled) allocateChain();
  if (chain.depth >= chain.capacity) {
    ++chain.depth;
    return;
  }
  chain.frames[chain.depth++] = {routine, stack};
  if (chain.depth != chain.capacity) return;
  if (const auto reached = limitReached.load(std::memory_order_relaxed)) reached();
}
}  // namespace

std::size_t callDepthLimit() noexcept {
  return std::clamp<std::size_t>(options_call_depth_limit, 128, maxCallDepthLimit);
}

std::size_t frameCount() noexcept {
  return std::min(chain.depth, chain.capacity);
}

const Frame& frameAt(std::size_t i) noexcept {
  return chain.frames[i];
}

void dropFramesBelow(std::uintptr_t stack) noexcept {
  if (chain.depth > chain.capacity) return;
  while (chain.depth > 0 && chain.frames[chain.depth - 1].stack < stack) --chain.depth;
}

void setChainCallbacks(ChainCallbacks callbacks) noexcept {
  threadStarts.store(callbacks.threadStarts, std::memory_order_relaxed);
  limitReached.store(callbacks.limitReached, std::memory_order_relaxed);
}

}  // namespace runtime

// What the instrumentation's hooks (hooks/profile.cpp) run around every
// instrumented routine; this file is not instrumented itself.
//
// GCC calls the exit hook also when an exception leaves a routine; Clang
// does not, so each frame keeps where it stands on the stack, and the start
// of a handler drops the frames below its routine (dropFramesBelow).
extern "C" {

// Entering a routine, with where its caller's stack stood.
[[gnu::visibility("hidden"), gnu::used]] __attribute__((no_instrument_function)) void
options_enter_frame(void* routine, std::uintptr_t stack) {
  using runtime::chain;
  const std::size_t depth = chain.depth;
  if (depth + 1 >= chain.capacity) [[unlikely]] {
    runtime::enterAtLimit(routine, stack);
    return;
  }
  runtime::Frame& frame = chain.frames[depth];
  frame.routine = routine;
  frame.stack = stack;
  chain.depth = depth + 1;
}

[[gnu::visibility("hidden"), gnu::used]] __attribute__((no_instrument_function)) void
options_leave_frame() {
  if (runtime::chain.depth > 0) --runtime::chain.depth;
}

}  // extern "C"
