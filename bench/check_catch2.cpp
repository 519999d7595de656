// Passing checks with Catch2.
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#include <cstdint>

#include "bench/check_input.hpp"

// Reads the count once, then compares freshly loaded operands in blocks of ten, so a count of 25
// makes 30 checks.
TEST_CASE("passing checks") {
  const std::int64_t count = bench::checkCount();
  for (std::int64_t i = 0; i < count; i += bench::checksPerTurn) {
    BENCH_TEN_TIMES({
      bench::Held a = BENCH_LEFT;
      bench::Held b = BENCH_RIGHT;
      CHECK(a == b);
    })
  }
}
