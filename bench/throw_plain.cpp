// Throws caught by the caller, in a program of the C++ library alone: what
// the same throws cost a test program, without our runtime.
#include <cstdio>

#include "bench/throw_input.hpp"

int main() {
  const long count = bench::throwCount();
  const long caught = bench::catchThrows(count);
  std::printf("%ld\n", caught);
  return caught == count ? 0 : 1;
}
