// Passing checks with our harness.
#include <cstdint>

#include "bench/check_input.hpp"
#include "harness/unittest.hpp"

int main(int argc, char* argv[]) {
  const std::int64_t count = bench::checkCount();
  return unittest::runProgram(argc, argv, [count] {
    unittest::runSuite("bench", [&] {
      unittest::runTest("passing checks", [&] {
        // The count copied, as the peers' loops read a local: through the
        // captures every turn would load it twice more.
        for (std::int64_t i = 0, end = count; i < end; i += bench::checksPerTurn) {
          BENCH_TEN_TIMES({
            bench::Held a = BENCH_LEFT;
            bench::Held b = BENCH_RIGHT;
            CHECK(a == b);
          })
        }
      });
    });
  });
}
