// Passing checks with GoogleTest (main from gtest_main).
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/check_input.hpp"

// Compares the operands with EXPECT_EQ, which lets the loop go on after a failure; checkCount runs
// first because it may change an operand.
TEST(Bench, PassingChecks) {
  const std::int64_t count = bench::checkCount();
  for (std::int64_t i = 0; i < count; i += bench::checksPerTurn) {
    BENCH_TEN_TIMES({
      bench::Held a = BENCH_LEFT;
      bench::Held b = BENCH_RIGHT;
      EXPECT_EQ(a, b);
    })
  }
}
