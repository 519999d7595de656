// Passing checks with GoogleTest (main from gtest_main).
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/check_input.hpp"

// Runs GoogleTest's EXPECT_EQ on the operands; a mismatch does not stop the loop.
TEST(Bench, PassingChecks) {
  // Must precede the loop: with BENCH_FAILING set, this call also changes rightSource to 43.
  const std::int64_t count = bench::checkCount();
  for (std::int64_t i = 0; i < count; i += bench::checksPerTurn) {
    BENCH_TEN_TIMES({
      const std::int64_t a = bench::leftSource;
      const std::int64_t b = bench::rightSource;
      EXPECT_EQ(a, b);
    })
  }
}
