// Every thread the program starts has an alternate signal stack while it
// runs, in every build, and gives it back however it ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <thread>

namespace {

enum class Ending { returns, exits, cancelled };

// Shared by the test and one worker. The worker fills the plain fields, which the test reads after
// joining; `started` is atomic because the test polls it while the worker runs.
struct Seen {
  Ending ending;
  bool hasStack = false;
  void* stack = nullptr;
  std::atomic<bool> started{false};
};

void* runUntilItEnds(void* argument) {
  auto& seen = *static_cast<Seen*>(argument);
  stack_t current{};
  seen.hasStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
  seen.stack = current.ss_sp;
  // Set after the stack is recorded, so a test that sees it true cancels a worker whose findings
  // are complete.
  seen.started = true;
  if (seen.ending == Ending::exits) pthread_exit(nullptr);
  if (seen.ending == Ending::cancelled) {
    for (;;) pause();  // a cancellation point
  }
  return nullptr;
}

/// Whether the page at `address` is still mapped.
bool mapped(void* address) {
  unsigned char resident = 0;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // mincore reports an unmapped range with ENOMEM. Another failure, such as EINVAL for an address
  // off a page boundary, counts as mapped, so it fails the test instead of passing for a released
  // stack.
  return mincore(address, page, &resident) == 0 || errno != ENOMEM;
}

TEST(WorkerThreads, HaveAnAlternateStackUntilTheyEnd) {
  const struct {
    Ending ending;
    std::string_view name;
  } cases[] = {{Ending::returns, "returns"},
               {Ending::exits, "pthread_exit"},
               {Ending::cancelled, "cancelled"}};
  for (const auto& c : cases) {
    Seen seen{c.ending};
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, runUntilItEnds, &seen), 0) << c.name;
    if (c.ending == Ending::cancelled) {
      while (!seen.started) std::this_thread::yield();
      pthread_cancel(thread);
    }
    ASSERT_EQ(pthread_join(thread, nullptr), 0) << c.name;
    EXPECT_TRUE(seen.hasStack) << c.name;
    // Without an alternate stack the recorded address means nothing, and the expectation above has
    // already failed.
    if (seen.hasStack) {
      EXPECT_FALSE(mapped(seen.stack)) << c.name;
    }
  }
}

TEST(WorkerThreads, StdThreadHasAnAlternateStack) {
  bool hasStack = false;
  std::thread worker([&] {
    stack_t current{};
    hasStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
  });
  // The join comes before the read of `hasStack`, which the lambda writes by reference.
  worker.join();
  EXPECT_TRUE(hasStack);
}

}  // namespace
