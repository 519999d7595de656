// A run that does not finish is no pass: whatever ends the process before
// the program's end (exit, quick_exit, a fatal stop), the status is 1, the
// standard error names the running test, and the JUnit report holds it as
// an error that says how the process ended.
#pragma once

#include <string_view>

namespace unittest::detail {

/// Installs the exit handlers and the runtime's fatal stop hook, and
/// creates Bazel's TEST_PREMATURE_EXIT_FILE; once. `wholeProgram`: the
/// harness runs the program (runProgram), so that any exit before its end
/// is premature; else only one during a test or after a failure is, that
/// is, while `runResult` (the run state's program result) is not 0.
void watchForUnfinishedRun(bool wholeProgram, const int& runResult);

/// Writes the report of a run that stops now, saying `how` it stopped;
/// async-signal-safe.
using StopReport = void (*)(const char* how) noexcept;
/// The report a stop writes after its line (the JUnit report's writer):
/// reporters sit above the watch, so they hand it down.
void setStopReport(StopReport write) noexcept;

/// The run has ended as the harness ends it: the process may exit. With
/// `complete`, every test ran, and TEST_PREMATURE_EXIT_FILE goes.
void runEnded(bool complete) noexcept;

/// The test that runs now, for the line a stop writes; under the run's lock.
void noteTestStarted(std::string_view suiteName, std::string_view testName);
void noteTestEnded() noexcept;

}  // namespace unittest::detail
