#include "runtime/internal/capture/frames.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "runtime/internal/capture/chain.hpp"

// The program's record of its limit, which runtime/program_settings.hpp
// declares for the program's side.
extern "C" const std::size_t options_call_depth_limit;

namespace runtime {

using detail::chain;

namespace {
std::atomic<void (*)() noexcept> threadStarts{nullptr};
std::atomic<void (*)() noexcept> limitReached{nullptr};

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

}  // namespace

constinit thread_local detail::Chain detail::chain{};

__attribute__((noinline, cold)) void detail::enterAtLimit(const void* routine,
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
