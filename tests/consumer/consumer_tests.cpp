// Tests of someone else's code, with the installed harness and library.
#include <cstdint>

#include "harness/unittest.hpp"
#include "optional/options.hpp"

namespace {

// An odd n leaves a nonzero remainder, negative ones included (-3 % 2 is -1), and gives none; 8
// gives some(4).
options::Option<std::int64_t> half(std::int64_t n) {
  return n % 2 == 0 ? options::some(n / 2) : options::none<std::int64_t>();
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, [] {
    unittest::runSuite("consumer", [] {
      unittest::runTest("half of an even number",
                        [] { CHECK(half(8) == options::some<std::int64_t>(4)); });
      // half(7) is none, so this condition is false.
      unittest::runTest("half of an odd number", [] { CHECK(half(7).isSome()); });
      // get() on none raises runtime::UnpackDefect, uncaught in this body.
      unittest::runTest("unpacking nothing", [] { (void)half(7).get(); });
    });
  });
}
