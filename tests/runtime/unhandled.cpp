// Exceptions that nobody handles: one escaping a test body, one escaping
// the suite body, one with an empty message, one escaping a noexcept
// routine. The first argument picks the case.
#include <string_view>

#include "harness/unittest.hpp"
#include "optional/options.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"

namespace {

void escapeNoexcept() noexcept {
  runtime::raiseOverflow();  // @terminate-raise
}

void runCase(std::string_view name) {
  unittest::runSuite("unhandled", [name] {                        // @suite-call
    unittest::runTest("get on none", [name] {                     // @test-call
      if (name == "test-body") (void)options::none<int>().get();  // @test-body-call
    });
    if (name == "suite-body") runtime::raiseIndexError2(3, 1);                 // @suite-raise
    if (name == "empty-message") runtime::sysFatal<runtime::RangeDefect>("");  // @empty-raise
    if (name == "terminate") escapeNoexcept();                                 // @terminate-call
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::cmdCount = 1;  // the case name is not a test filter
  runtime::cmdLine = argv;
  runtime::startRuntime();
  unittest::startUp();
  try {
    runCase(argc > 1 ? argv[1] : "");  // @main-call
  } catch (...) {
    runtime::reportUnhandledError(runtime::exceptionRecord(std::current_exception()));
    return 1;
  }
  return unittest::programResult;
}
