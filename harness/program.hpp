// The main function of a test program, with the start-up steps in their
// fixed order rather than left to the order of static initialisation.
//
//   int main(int argc, char* argv[]) {
//     return unittest::runProgram(argc, argv, [] { mySuites(); });
//   }
#pragma once

#include <concepts>
#include <exception>
#include <utility>

#include "harness/run_state.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"

namespace unittest {

/// Keeps the command line (its arguments are the test filters), starts the
/// runtime and then the harness, runs `suites` and returns the exit status.
/// An exception that escapes `suites` is reported on standard error, and the
/// status is 1.
template <std::invocable Suites>
int runProgram(int argc, char* argv[], Suites&& suites) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::startRuntime();
  startUp();
  try {
    std::forward<Suites>(suites)();
  } catch (...) {
    runtime::reportUnhandledError(runtime::exceptionRecord(std::current_exception()));
    return 1;
  }
  return exitStatus();
}

}  // namespace unittest
