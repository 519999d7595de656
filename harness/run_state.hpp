// The run state of the harness and the failure step that checks,
// expectations and the test frame share; the frames are in `test.hpp`.
//
// Every event reaches the reporters in `formatters`; when none is
// registered, the first frame registers the console reporter configured from
// the environment. Command-line arguments are test filters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/failure.hpp"  // IWYU pragma: export
#include "harness/reporter.hpp"
#include "harness/selection.hpp"
#include "harness/test.hpp"  // IWYU pragma: export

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

}  // namespace unittest
