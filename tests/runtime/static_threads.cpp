// A fully static program, linked with the runtime's start of a thread and
// nothing else of it: its threads start, each with an alternate signal
// stack. Exit status 0 when they do.
#include <csignal>
#include <cstdio>
#include <thread>

int main() {
  bool hasStack = false;
  std::thread worker([&] {
    stack_t current{};
    hasStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
  });
  worker.join();
  if (!hasStack) std::fputs("the worker has no alternate signal stack\n", stderr);
  return hasStack ? 0 : 1;
}
