// The self-check program `options`: runs the suite "options" and exits with
// 0 when every test that ran passed, 1 otherwise.
#include <exception>

#include "harness/unittest.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"
#include "suite/options_suite.hpp"

// The start-up order is spelled out here rather than left to the order of
// static initialisation across files.
int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::startRuntime();
  unittest::startUp();
  try {
    suite::runOptionsSuite();
  } catch (...) {
    runtime::reportUnhandledError(runtime::exceptionRecord(std::current_exception()));
    return 1;
  }
  return unittest::exitStatus();
}
