// Passing checks with our harness.
#include <cstdint>

#include "bench/check_input.hpp"
#include "harness/unittest.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/runtime.hpp"

int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::startRuntime();
  unittest::startUp();
  const std::int64_t count = bench::checkCount();
  unittest::runSuite("bench", [&] {
    unittest::runTest("passing checks", [&] {
      for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t a = bench::leftSource;
        const std::int64_t b = bench::rightSource;
        CHECK(a == b);
      }
    });
  });
  return unittest::exitStatus();
}
