// The throw that the throw benchmarks measure, the same in every program: a
// `std::runtime_error` from 20 calls down. The number of throws comes from
// the environment (the harnesses own the command line).
#pragma once

#include <cstdlib>
#include <stdexcept>

namespace bench {

inline volatile int throwDepth = 20;

[[gnu::noinline]] inline int descend(int depth) {
  if (depth == 0) throw std::runtime_error("deep");
  const int below = descend(depth - 1);
  // Every frame stays: without this barrier the recursion becomes a loop.
  asm volatile("" ::: "memory");
  return below + 1;
}

// Throws `count` times and catches each throw at once, as user code does;
// answers how many were caught.
inline long catchThrows(long count) {
  long caught = 0;
  for (long i = 0; i < count; ++i) {
    try {
      (void)descend(throwDepth);
    } catch (const std::runtime_error&) {
      ++caught;
    }
  }
  return caught;
}

inline long throwCount() {
  const char* text = std::getenv("BENCH_THROWS");
  return text != nullptr ? std::strtol(text, nullptr, 10) : 1000;
}

}  // namespace bench
