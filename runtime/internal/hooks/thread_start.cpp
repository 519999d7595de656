#include "runtime/internal/hooks/thread_start.hpp"

#include <pthread.h>
#include <threads.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/internal/platform.hpp"
#include "runtime/internal/signals/alternate_stack.hpp"

namespace runtime::detail::hooks {

namespace {

using ThreadRoutine = void* (*)(void*);

/// What a thread started through the wrapper below is to run.
struct ThreadStart {
  ThreadRoutine routine;
  void* argument;
};

/// Where a thread started through the wrapper begins: its alternate stack,
/// then the program's routine. Its frame is where a worker's trace ends;
/// the call is kept out of tail position so that the frame stays.
void* startThread(void* start) {
  const ThreadStart copy = *static_cast<ThreadStart*>(start);
  std::free(start);
  ensureAlternateStack();
  void* const result = copy.routine(copy.argument);
  asm volatile("" ::: "memory");
  return result;
}

}  // namespace

std::uintptr_t threadStartRoutine() noexcept {
  return reinterpret_cast<std::uintptr_t>(&startThread);
}

}  // namespace runtime::detail::hooks

// Why it exists: a thread whose stack overflows can report only from an
// alternate signal stack, and a thread the program starts has none; so
// every thread gets its own before it runs the program's code, in every
// build, through pthread_create, wrapped. Weak, so that another wrapper
// linked ahead of it (a sanitizer's own) is the one, without a clash. In a
// fully static program it is the only definition, and the reference to
// thrd_create links the C library's own, which it calls
// (platform::nextThreadCreate).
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
  auto* const start = static_cast<hooks::ThreadStart*>(std::malloc(sizeof(hooks::ThreadStart)));
  if (start == nullptr) return next(thread, attributes, routine, argument);
  *start = {routine, argument};
  const int failed = next(thread, attributes, hooks::startThread, start);
  if (failed != 0) std::free(start);
  return failed;
}
