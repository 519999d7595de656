// Tests in a shared library of the consumer's own, which a program that
// knows nothing of the harness loads and runs (suite_runner.cpp).
#include <cstdint>

#include "harness/unittest.hpp"
#include "optional/options.hpp"

namespace {

options::Option<std::int64_t> third(std::int64_t n) {
  return n % 3 == 0 ? options::some(n / 3) : options::none<std::int64_t>();
}

}  // namespace

UNITTEST_SUITE("library") {
  unittest::runTest("a third of nine", [] { CHECK(third(9) == options::some<std::int64_t>(3)); });
  unittest::runTest("a third of ten", [] { CHECK(third(10).isSome()); });
  unittest::runTest("unpacking nothing", [] { (void)third(10).get(); });
}

extern "C" [[gnu::visibility("default")]] int runLibraryTests(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv);
}
