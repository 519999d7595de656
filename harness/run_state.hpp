// The run state of the harness, the suite and test frames, and the failure
// step that checks, expectations and the test frame share.
//
// Every event reaches the reporters in `formatters`; when none is
// registered, the first frame registers the console reporter configured from
// the environment. Command-line arguments are test filters.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

}  // namespace detail

namespace detail {
// The steps of the suite and test frames live in the library; only the call
// of the body is left to the templates, which stay a few calls each, and a
// body inlined into them still shows as the user's own routine in a trace.
void enterSuite(std::string_view name);
void announceSuiteStarted(std::string_view name);
void announceSuiteEnded();

/// Steps 1 to 5 of the test frame; false when the test is not selected.
[[nodiscard]] bool beginTest(std::string_view name);
/// Step 6, inside the handler of the exception that escaped the body; when
/// its failure step raises, the test ends first and the new exception goes on.
void failTest();
/// Step 7: the result and the announced end.
void endTest();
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
/// `body`; an exception escaping it becomes a failure of the test, and the
/// test's end is announced in every case.
template <std::invocable Body>
void runTest(std::string_view name, Body&& body) {
  if (!detail::beginTest(name)) return;
  try {
    std::forward<Body>(body)();
  } catch (...) {
    detail::failTest();
  }
  detail::endTest();
}

}  // namespace unittest
