// Seven passing tests in two suites, for Bazel to spread over its shards.
#include "harness/unittest.hpp"

namespace {

void shardedSuites() {
  unittest::runSuite("first", [] {
    for (const char* name : {"one", "two", "three", "four"}) {
      unittest::runTest(name, [] { CHECK(1 + 1 == 2); });
    }
  });
  unittest::runSuite("second", [] {
    for (const char* name : {"five", "six", "seven"}) {
      unittest::runTest(name, [] { CHECK(2 + 2 == 4); });
    }
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, shardedSuites);
}
