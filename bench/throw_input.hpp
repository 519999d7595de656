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

inline long throwCount() {
  const char* text = std::getenv("BENCH_THROWS");
  return text != nullptr ? std::strtol(text, nullptr, 10) : 1000;
}

}  // namespace bench
