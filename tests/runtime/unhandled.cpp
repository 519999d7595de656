// Exceptions that nobody handles: one escaping a test body, one escaping
// the suite body, one with an empty message, one escaping a noexcept
// routine, and standard exceptions escaping test bodies, thrown by the body
// and by the standard library. The first argument picks the case.
#include <stdexcept>
#include <string_view>
#include <vector>

#include "harness/unittest.hpp"
#include "optional/options.hpp"
#include "runtime/exceptions.hpp"

namespace {

void escapeNoexcept() noexcept {
  runtime::raiseOverflow();  // @terminate-raise
}

// The case to run, named by the first argument.
std::string_view name;

void runCase() {
  unittest::runSuite("unhandled", [] {                            // @suite-call
    unittest::runTest("get on none", [] {                         // @test-call
      if (name == "test-body") (void)options::none<int>().get();  // @test-body-call
    });
    if (name == "runtime-error") {
      unittest::runTest("runtime error", [] {            // @runtime-error-test
        throw std::runtime_error("thrown by the test");  // @runtime-error-raise
      });
    }
    if (name == "vector-at") {
      unittest::runTest("vector at", [] {  // @vector-at-test
        const std::vector<int> numbers{1, 2, 3};
        (void)numbers.at(3);  // @vector-at-call
      });
    }
    if (name == "suite-body") runtime::raiseIndexError2(3, 1);                 // @suite-raise
    if (name == "empty-message") runtime::sysFatal<runtime::RangeDefect>("");  // @empty-raise
    if (name == "terminate") escapeNoexcept();                                 // @terminate-call
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1) name = argv[1];
  // The case name is not a test filter: the harness sees the program alone.
  return unittest::runProgram(1, argv, "options", runCase);  // @main-call
}
