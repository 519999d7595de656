// Tests with every verdict, and names that a filter or a line finds hard.
#include "harness/unittest.hpp"
#include "runtime/exceptions.hpp"

namespace {

using unittest::runTest;

void unitSuites() {
  unittest::runSuite("unit", [] {
    runTest("passes", [] { CHECK(2 * 2 == 4); });
    runTest("fails", [] { CHECK(2 * 2 == 5); });
    runTest("throws", [] { runtime::raiseOverflow(); });
    // Its name as a plain filter also selects the failing test after it.
    runTest("a*b::c", [] { CHECK(true); });
    runTest("aXb::c", [] { CHECK(false); });
    runTest("semi;colon [bracket", [] { CHECK(true); });
    runTest("line\nbreak", [] { CHECK(true); });
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, unitSuites);
}
