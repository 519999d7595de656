// The run state of the harness, the suite and test frames, and the failure
// step that checks, expectations and the test frame share.
//
// Every event reaches the reporters in `formatters`; when none is
// registered, the first frame registers the console reporter configured from
// the environment. Command-line arguments are test filters.
#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/failure.hpp"  // IWYU pragma: export
#include "harness/reporter.hpp"
#include "harness/selection.hpp"

namespace unittest {

/// The reporters that receive every event, in registration order; owned, none null.
extern thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
/// Texts gathered for the running test that no reporter has received yet.
extern thread_local std::vector<std::string> checkpoints;
/// The command-line filters; empty until `ensureInitialized` reads them.
extern thread_local std::optional<FilterSet> testsFilters;
/// End the process at the first failure (`ZUTTEST_ABORT_ON_ERROR` exists).
extern bool abortOnError;
/// The name of the suite being run; kept after the suite ends.
extern std::string testSuiteName;
/// The exit status: 0 until a test that ran fails, then 1.
extern int programResult;

/// The status to end the program with: flushes standard output and answers
/// `programResult`, or 1 after a line on standard error when the report
/// could not be written, so that a lost report never passes for success.
[[nodiscard]] int exitStatus();

/// The harness's start-up step: reads `ZUTTEST_ABORT_ON_ERROR`.
void startUp();

/// Registers the console reporter when no reporter is registered, and reads
/// the filters from the command line the first time.
void ensureInitialized();

namespace detail {
/// The kind and message of the exception that escaped a test body, while
/// its failure is being reported; null at every other failure.
struct EscapedException {
  std::string kind;
  std::string message;
};
[[nodiscard]] const EscapedException* escapedException() noexcept;

void enterSuite(std::string_view name);
void announceSuiteStarted(std::string_view name);
void announceSuiteEnded();

/// The frame of one running test: its status, and the test it interrupts.
class TestFrame {
 public:
  explicit TestFrame(std::string_view name);
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;
  ~TestFrame();

  /// Announces the start of the test.
  void start();
  /// Turns an exception that escaped the body into a failure. When that
  /// failure step raises in turn, ends the test first, then lets the new
  /// exception go on.
  void fail(const std::exception_ptr& escaped);
  /// Sets the program result and announces the end of the test.
  void end();

 private:
  std::string name_;
  TestStatus status_ = TestStatus::OK;
  TestStatus* interrupted_;
};
}  // namespace detail

/// Runs a suite: announces its start, runs `body`, and announces its end,
/// also when an exception escapes `body` (which then goes on).
template <std::invocable Body>
void runSuite(std::string_view name, Body&& body) {
  detail::enterSuite(name);
  try {
    detail::announceSuiteStarted(name);
    std::forward<Body>(body)();
  } catch (...) {
    detail::announceSuiteEnded();
    throw;
  }
  detail::announceSuiteEnded();
}

/// Runs one test when the filters select it. A failing check does not stop
/// `body`; an exception escaping it becomes a failure of the test.
template <std::invocable Body>
void runTest(std::string_view name, Body&& body) {
  ensureInitialized();
  if (!shouldRun(testSuiteName, name) || !detail::runsHere(testSuiteName, name)) return;
  detail::TestFrame frame(name);
  frame.start();
  try {
    std::forward<Body>(body)();
  } catch (...) {
    frame.fail(std::current_exception());
  }
  frame.end();
}

}  // namespace unittest
