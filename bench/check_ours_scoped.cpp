// Passing checks with our harness, inside a section and with a live scope
// of context: what a passing check costs there beside a plain one.
#include <cstdint>

#include "bench/check_input.hpp"
#include "harness/unittest.hpp"

int main(int argc, char* argv[]) {
  const std::int64_t count = bench::checkCount();
  return unittest::runProgram(argc, argv, [count] {
    unittest::runSuite("bench", [&] {
      unittest::runTest("passing checks", [&] {
        SECTION("in a section") {
          INFO("checks: ", count);
          for (std::int64_t i = 0; i < count; i += bench::checksPerTurn) {
            BENCH_TEN_TIMES({
              const std::int64_t a = bench::leftSource;
              const std::int64_t b = bench::rightSource;
              CHECK(a == b);
            })
          }
        }
      });
    });
  });
}
