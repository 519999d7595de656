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
#include <type_traits>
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
/// A test's or a suite's body without its type, so that the frames around
/// it are compiled once in the library rather than once per test.
struct BodyRef {
  void* body;
  void (*run)(void* body);
};

// Not instrumented: a trace shows the test's own frames, not this step.
template <class Body>
[[gnu::no_instrument_function]] void runBody(void* erased) {
  static_cast<Body&&> (*static_cast<std::remove_reference_t<Body>*>(erased))();
}

template <class Body>
BodyRef bodyRef(Body&& body) noexcept {
  return {const_cast<void*>(static_cast<const volatile void*>(std::addressof(body))),
          &runBody<Body>};
}

void runSuiteFrame(std::string_view name, BodyRef body);
void runTestFrame(std::string_view name, BodyRef body);
}  // namespace detail

/// Runs a suite: announces its start, runs `body`, and announces its end,
/// also when an exception escapes `body` (which then goes on).
template <std::invocable Body>
void runSuite(std::string_view name, Body&& body) {
  detail::runSuiteFrame(name, detail::bodyRef(std::forward<Body>(body)));
}

/// Runs one test when the filters select it. A failing check does not stop
/// `body`; an exception escaping it becomes a failure of the test, and the
/// test's end is announced in every case.
template <std::invocable Body>
void runTest(std::string_view name, Body&& body) {
  detail::runTestFrame(name, detail::bodyRef(std::forward<Body>(body)));
}

}  // namespace unittest
