// Passing checks with our harness.
#include <cstdint>

#include "bench/check_input.hpp"
#include "harness/unittest.hpp"

// Runs the check loop as one test in one suite, inside the callback given to runProgram, whose
// result becomes the exit status.
int main(int argc, char* argv[]) {
  const std::int64_t count = bench::checkCount();
  // The outer lambda holds its own copy of count; the inner ones refer to that copy.
  return unittest::runProgram(argc, argv, [count] {
    unittest::runSuite("bench", [&] {
      unittest::runTest("passing checks", [&] {
        for (std::int64_t i = 0; i < count; i += bench::checksPerTurn) {
          BENCH_TEN_TIMES({
            const std::int64_t a = bench::leftSource;
            const std::int64_t b = bench::rightSource;
            CHECK(a == b);
          })
        }
      });
    });
  });
}
