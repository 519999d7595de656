// A call-heavy workload for the frame chain: a recursive function and a
// chain of small calls. Built twice in the debug build, with and without the
// instrumentation of the program's own routines; the difference in
// instructions divided by the number of calls is the cost of one frame.
//
//   frame_chain <repeats> <depth>   prints the result and the number of calls,
//                                   and the workload's wall time on stderr
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/runtime.hpp"

using Int = std::int64_t;

namespace {

Int descend(Int depth) {
  if (depth == 0) return 0;
  return 1 + descend(depth - 1);
}

Int link8(Int x) {
  return x + 1;
}
Int link7(Int x) {
  return link8(x) + 1;
}
Int link6(Int x) {
  return link7(x) + 1;
}
Int link5(Int x) {
  return link6(x) + 1;
}
Int link4(Int x) {
  return link5(x) + 1;
}
Int link3(Int x) {
  return link4(x) + 1;
}
Int link2(Int x) {
  return link3(x) + 1;
}
Int link1(Int x) {
  return link2(x) + 1;
}

}  // namespace

extern "C" __attribute__((noinline)) Int frameWorkload(Int repeats, Int depth) {
  Int sum = 0;
  for (Int i = 0; i < repeats; ++i) {
    sum += descend(depth);
    sum += link1(i);
  }
  return sum;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <repeats> <depth>\n", argv[0]);
    return 2;
  }
  // Started as in every program of ours, frame chain or not.
  runtime::startRuntime();
  const Int repeats = std::strtoll(argv[1], nullptr, 10);
  const Int depth = std::strtoll(argv[2], nullptr, 10);
  // Timed alone: the start of the runtime costs far more than the workload.
  const auto start = std::chrono::steady_clock::now();
  const Int sum = frameWorkload(repeats, depth);
  const auto stop = std::chrono::steady_clock::now();
  // The workload itself, each recursion level and the eight links.
  const Int calls = 1 + repeats * (depth + 1 + 8);
  std::printf("%lld %lld\n", static_cast<long long>(sum), static_cast<long long>(calls));
  std::fprintf(stderr, "%lld ns\n",
               static_cast<long long>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count()));
  return 0;
}
