// Throws in a test program of ours: the test "caught" catches them itself,
// the test "expected" expects each with EXPECT.
#include <stdexcept>

#include "bench/throw_input.hpp"
#include "harness/program.hpp"
#include "harness/test.hpp"

int main(int argc, char* argv[]) {
  const long count = bench::throwCount();
  return unittest::runProgram(argc, argv, [count] {
    unittest::runSuite("bench", [&] {
      unittest::runTest("caught", [&] { CHECK(bench::catchThrows(count) == count); });
      unittest::runTest("expected", [&] {
        for (long i = 0; i < count; ++i) {
          EXPECT(std::runtime_error) {
            (void)bench::descend(bench::throwDepth);
          };
        }
      });
    });
  });
}
