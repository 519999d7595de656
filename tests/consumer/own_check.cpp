// A test program of a project that has a CHECK macro of its own, as logging
// libraries have: the harness's short names stay out of its way.
#include <cstdio>
#include <cstdlib>

#define CHECK(cond) ((cond) ? (void)0 : (std::fputs("own CHECK failed\n", stderr), std::abort()))
#define UNITTEST_NO_SHORT_MACROS
#include "harness/unittest.hpp"

int main(int argc, char* argv[]) {
  CHECK(argc > 0);
  return unittest::runProgram(argc, argv, [] {
    unittest::runSuite("own", [] {
      unittest::runTest("prefixed check", [] { UNITTEST_CHECK(1 + 1 == 2); });
      unittest::runTest("prefixed check with a text",
                        [] { UNITTEST_CHECK_AS("two == 2", 2 == 2); });
      unittest::runTest("prefixed expectation", [] {
        UNITTEST_EXPECT(runtime::IOError) {
          throw runtime::IOError("gone");
        };
      });
    });
  });
}
