#include "runtime/internal/signals/threads.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <threads.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>

#include "runtime/internal/platform.hpp"

namespace runtime::detail {

namespace {

// Large enough for the unwinder and the start of the namer.
constexpr std::size_t alternateStackSize = std::size_t{256} * 1024;
alignas(16) char mainAlternateStack[alternateStackSize];

enum class Kind : unsigned char { unknown, main, worker };
// Zero-initialised: no guard, and readable in a signal handler.
thread_local Kind threadKind;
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
    size_ = alternateStackSize + page;
    void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<char*>(mapped);
    mprotect(base_, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = base_ + page;
    stack.ss_size = alternateStackSize;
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

bool onWorkerThread() noexcept {
  if (threadKind == Kind::unknown) threadKind = gettid() == getpid() ? Kind::main : Kind::worker;
  return threadKind == Kind::worker;
}

void ensureAlternateStack() noexcept {
  if (stackEnsured) return;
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

namespace {

using ThreadRoutine = void* (*)(void*);

/// What a thread started through the wrapper below is to run.
struct ThreadStart {
  ThreadRoutine routine;
  void* argument;
};

/// Where a thread started through the wrapper begins: its alternate stack,
/// then the program's routine. Its frame is where a worker's trace ends
/// (threadEntryRoutine); the call is kept out of tail position so that the
/// frame stays.
void* startThread(void* start) {
  const ThreadStart copy = *static_cast<ThreadStart*>(start);
  std::free(start);
  ensureAlternateStack();
  void* const result = copy.routine(copy.argument);
  asm volatile("" ::: "memory");
  return result;
}

}  // namespace

std::uintptr_t threadEntryRoutine() noexcept {
  return reinterpret_cast<std::uintptr_t>(&startThread);
}

}  // namespace runtime::detail

// Every thread that the program starts gets its alternate signal stack
// before it runs the program's code, in every build: pthread_create,
// wrapped. Weak, so that another wrapper linked ahead of it (a sanitizer's
// own) is the one, without a clash. In a fully static program it is the
// only definition, and the reference to thrd_create links the C library's
// own, which it calls (platform::nextThreadCreate).
#if defined(__GLIBC__)
[[maybe_unused, gnu::used]] static int (*const threadCreationKept)(thrd_t*, thrd_start_t,
                                                                   void*) = thrd_create;
#endif

extern "C" [[gnu::weak]] int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                            void* (*routine)(void*), void* argument) {
  using namespace runtime::detail;
  static const platform::ThreadCreate next = platform::nextThreadCreate();
  if (next == nullptr) return EAGAIN;
  // malloc rather than new, which a program may replace with an
  // instrumented routine of its own.
  auto* const start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
  if (start == nullptr) return next(thread, attributes, routine, argument);
  *start = {routine, argument};
  const int failed = next(thread, attributes, startThread, start);
  if (failed != 0) std::free(start);
  return failed;
}
