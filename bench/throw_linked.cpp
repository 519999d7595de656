// The throws of throw_plain.cpp in a program that links our runtime and
// starts it, but runs no test: what the runtime's hooks add to every throw
// of a program that links it.
#include <cstdio>

#include "bench/throw_input.hpp"
#include "runtime/runtime.hpp"

int main() {
  runtime::startRuntime();
  const long count = bench::throwCount();
  const long caught = bench::catchThrows(count);
  std::printf("%ld\n", caught);
  return caught == count ? 0 : 1;
}
