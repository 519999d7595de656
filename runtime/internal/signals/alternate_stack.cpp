/*
 * Registers a signal stack for the calling thread, once per thread. ensureAlternateStack keeps a
 * stack that is already enabled; otherwise it registers the static array, or on a worker
 * constructs a thread-local MappedStack, whose destructor runs at thread exit.
 */
#include "runtime/internal/signals/alternate_stack.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "runtime/internal/capture/worker.hpp"

namespace runtime::detail {

namespace {

alignas(16) char mainAlternateStack[alternateStackSize];

thread_local bool stackEnsured;

bool hasAlternateStack() noexcept {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

/// A worker's alternate stack, with a guard page below it; unmapped when
/// the thread ends, after it is no longer the thread's.
class MappedStack {
 public:
  MappedStack() noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages this is 65536 + 4096 = 69632 bytes.
    size_ = alternateStackSize + page;
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<char*>(mapped);
    // Stacks grow down towards base_, so an overflow hits this page instead of neighbouring
    // memory.
    mprotect(base_, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = base_ + page;
    stack.ss_size = alternateStackSize;
    // release() nulls base_, so the destructor then leaves the thread's signal stack setting
    // alone.
    if (sigaltstack(&stack, nullptr) != 0) release();
  }
  MappedStack(const MappedStack&) = delete;
  MappedStack& operator=(const MappedStack&) = delete;
  ~MappedStack() {
    if (base_ == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    release();
  }

 private:
  void release() noexcept {
    munmap(base_, size_);
    base_ = nullptr;
  }

  char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

void ensureAlternateStack() noexcept {
  if (stackEnsured) return;
  // Set before the attempt, so a failed set-up is not retried on this thread.
  stackEnsured = true;
  // A stack the program set up itself is kept.
  if (hasAlternateStack()) return;
  if (!onWorkerThread()) {
    stack_t stack{};
    stack.ss_sp = mainAlternateStack;
    stack.ss_size = sizeof mainAlternateStack;
    sigaltstack(&stack, nullptr);
    return;
  }
  thread_local const MappedStack workerStack;
  (void)workerStack;
}

}  // namespace runtime::detail
