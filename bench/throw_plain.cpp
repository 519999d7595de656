// Throws caught by the caller, in a program of the C++ library alone: what
// the same throws cost a test program, without our runtime.
#include <cstdio>
#include <stdexcept>

#include "bench/throw_input.hpp"

int main() {
  const long count = bench::throwCount();
  long caught = 0;
  for (long i = 0; i < count; ++i) {
    try {
      (void)bench::descend(bench::throwDepth);
    } catch (const std::runtime_error&) {
      ++caught;
    }
  }
  std::printf("%ld\n", caught);
  return caught == count ? 0 : 1;
}
