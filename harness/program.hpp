// The main function of a test program, with the start-up steps in their
// fixed order rather than left to the order of static initialisation.
//
//   int main(int argc, char* argv[]) {
//     return unittest::runProgram(argc, argv, [] { mySuites(); });
//   }
//
// `runProgram(argc, argv, "my_tests", ...)` names the program in call
// traces; by default they show its executable's file name.
#pragma once

#include <concepts>
#include <exception>
#include <string_view>
#include <utility>

#include "harness/run_state.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/escape_probe.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace detail {
/// Keeps the command line and the program's name, starts the runtime and
/// then the harness. Out of line, so that no test file builds the string
/// work of it, unoptimised, for the harness's optimised code to link with.
void startProgram(int argc, char* argv[], std::string_view programName);
/// The end of a program whose suites raised: reported, not unfinished.
void endedByException() noexcept;
}  // namespace detail

/// Keeps the command line (its arguments are the test filters), starts the
/// runtime and then the harness, runs `suites` and returns the exit status.
/// `programName` is the name that call traces show for `main`. An exception
/// that escapes `suites` is reported on standard error, and the status is 1.
/// (The harness's templates record no frame in the frame chain: they are not
/// the program's routines, and count not toward the call depth limit.)
template <std::invocable Suites>
[[gnu::no_instrument_function]] int runProgram(int argc, char* argv[], std::string_view programName,
                                               Suites&& suites) {
  detail::startProgram(argc, argv, programName);
  try {
    std::forward<Suites>(suites)();
  } catch (const runtime::EscapeProbe&) {  // takes the trace of what escapes
  } catch (...) {
    runtime::reportUnhandledError(runtime::exceptionRecord(std::current_exception()));
    detail::endedByException();
    return 1;
  }
  return exitStatus();
}

/// As above, the program named by its executable's file name.
template <std::invocable Suites>
[[gnu::no_instrument_function]] int runProgram(int argc, char* argv[], Suites&& suites) {
  const std::string_view name = runtime::executableName(argc > 0 ? argv[0] : nullptr);
  return runProgram(argc, argv, name, std::forward<Suites>(suites));
}

}  // namespace unittest
