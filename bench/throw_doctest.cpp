// Expected throws with doctest.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <stdexcept>

#include "bench/throw_input.hpp"

// Has doctest expect a std::runtime_error from descend, once for each requested throw; a call that
// threw nothing would fail its check.
TEST_CASE("expected") {
  const long count = bench::throwCount();
  for (long i = 0; i < count; ++i) {
    CHECK_THROWS_AS(bench::descend(bench::throwDepth), std::runtime_error);
  }
}
