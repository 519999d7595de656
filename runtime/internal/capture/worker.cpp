/*
 * Tells the starting thread from workers by comparing ids, remembered per thread, and shares one
 * worker entry address across the process.
 */
#include "runtime/internal/capture/worker.hpp"

#include <unistd.h>

#include <atomic>

namespace runtime::detail {

namespace {
enum class Kind : unsigned char { unknown, main, worker };
// Zero-initialised: no guard, and readable in a signal handler.
thread_local Kind threadKind;
std::atomic<std::uintptr_t> entryRoutine{0};
}  // namespace

bool onWorkerThread() noexcept {
  // On Linux only the process's first thread has a thread id equal to the process id; later calls
  // skip both lookups.
  if (threadKind == Kind::unknown) threadKind = gettid() == getpid() ? Kind::main : Kind::worker;
  return threadKind == Kind::worker;
}

std::uintptr_t workerEntryRoutine() noexcept {
  return entryRoutine.load(std::memory_order_relaxed);
}

void setWorkerEntryRoutine(std::uintptr_t routine) noexcept {
  // Relaxed order is enough, as no other data is published through this address.
  entryRoutine.store(routine, std::memory_order_relaxed);
}

}  // namespace runtime::detail
