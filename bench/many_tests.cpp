// A program of MANY_TESTS tests (named at run time, so that it builds in a
// moment), for the time that discovery takes per test.
#include <cstdlib>
#include <string>

#include "harness/unittest.hpp"

int main(int argc, char* argv[]) {
  const char* count = std::getenv("MANY_TESTS");
  const long tests = count != nullptr ? std::atol(count) : 1000;
  return unittest::runProgram(argc, argv, [&] {
    unittest::runSuite("many", [&] {
      for (long i = 0; i < tests; ++i) {
        unittest::runTest(("test " + std::to_string(i)).c_str(), [] { CHECK(true); });
      }
    });
  });
}
