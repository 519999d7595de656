// A raise at a depth of 20 calls, caught and dropped at the top, as an
// expectation does, `count` times (the first argument):
//
//   raise_depth <count>   prints the number of raises caught
//
// The cost of one raise is the difference of two counts divided by their
// difference, so the program's start and end drop out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "optional/options.hpp"
#include "runtime/exceptions.hpp"

namespace {

volatile int depthSource = 20;

[[gnu::noinline]] std::int64_t descend(int depth, const options::Option<std::int64_t>& empty) {
  if (depth == 0) return empty.get();
  const std::int64_t below = descend(depth - 1, empty);
  // Every frame stays: without this barrier, GCC turns the recursion into a
  // loop that adds as it goes.
  asm volatile("" ::: "memory");
  return below + 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  const auto empty = options::none<std::int64_t>();
  long caught = 0;
  for (long i = 0; i < count; ++i) {
    try {
      (void)descend(depthSource, empty);
    } catch (const runtime::UnpackDefect&) {
      ++caught;
    }
  }
  std::printf("%ld\n", caught);
  return caught == count ? 0 : 1;
}
