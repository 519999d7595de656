// A test that recurses as deep as its argument says, beyond the default
// call depth limit of a debug build; its build lifts the limit to 5000.
// The depth comes from the environment: arguments are test filters.
#include <cstdlib>

#include "harness/program.hpp"
#include "harness/test.hpp"

namespace {

int descend(int depth) {
  return depth == 0 ? 0 : 1 + descend(depth - 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* const text = std::getenv("DEPTH");
  const int depth = text != nullptr ? std::atoi(text) : 0;
  return unittest::runProgram(argc, argv, [depth] {
    unittest::runSuite("deep", [depth] {
      unittest::runTest("recursion", [depth] { CHECK(descend(depth) == depth); });
    });
  });
}
