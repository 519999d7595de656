#include "harness/run_state.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "harness/default_reporters.hpp"
#include "harness/internal/running_test.hpp"
#include "harness/junit.hpp"
#include "harness/run_summary.hpp"
#include "harness/terminal.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/trace.hpp"

namespace unittest {

thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
thread_local std::vector<std::string> checkpoints;
thread_local std::optional<FilterSet> testsFilters;
RunState runState;

namespace detail {

std::recursive_mutex& runLock() {
  // Never destroyed: a failure with `abortOnError` ends the process holding it.
  static auto* lock = new std::recursive_mutex;  // NOLINT(cppcoreguidelines-owning-memory)
  return *lock;
}

std::unique_ptr<RunningTest> runningTest;
Reporters* suiteReporters = nullptr;
std::thread::id suiteThread;

}  // namespace detail

namespace {

using detail::Locked;
using detail::runLock;

void readRunSettings() {
  runState.settings = readSettings();
  runState.settingsRead = true;
}

void readFilters() {
  testsFilters.emplace();
  const std::vector<std::string_view>& filters = runState.settings.commandLine.filters;
  testsFilters->reserve(filters.size() + 1);
  for (const std::string_view filter : filters) testsFilters->insert(filter);
  if (runState.settings.bazelFilter) testsFilters->insert(*runState.settings.bazelFilter);
  detail::configureSelection(runState.settings);
}

/// The running program's name, as `runProgram` was given it, else its
/// executable's file name.
std::string programName() {
  if (!runtime::programName.empty()) return runtime::programName;
  return std::string(
      runtime::executableName(runtime::cmdCount > 0 ? runtime::cmdLine[0] : nullptr));
}

/// The name of this process's report in a report folder: a process that
/// runs the tests its exact filters name (one CTest test) has a file of
/// its own, so that processes run side by side never share one.
std::string reportName(const std::string& program) {
  std::vector<std::string_view> named;
  if (runState.settings.exactFilters) {
    named = runState.settings.commandLine.filters;
  }
  return junitReportName(program, named);
}

}  // namespace

int exitStatus() {
  detail::writeRunSummary();
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  detail::tellEmptySelection();
  detail::tellFailedListing(runState.programResult);
  const std::vector<std::string> missing = detail::unmatchedExactFilters();
  const bool named = missing.empty();
  const Locked locked(runLock());
  // A report file shows the missing tests too: a CI server that reads
  // only the file must not see green.
  if (!named) {
    for (const auto& reporter : formatters) {
      if (reporter) reporter->testsMissing(missing);
    }
  }
  bool lost = false;
  for (const auto& reporter : formatters) lost = lost || (reporter && reporter->lostOutput());
  if (flushed && std::ferror(stdout) == 0) {
    if (!named || lost) return 1;
    // One CTest test per process: a skipped one says so to CTest.
    const bool skipped = runState.settings.exactFilters && runState.programResult == 0 &&
                         detail::onlySkippedTestsRan();
    return skipped ? detail::skippedStatus : runState.programResult;
  }
  // The error of the write that failed, not whatever errno holds by now.
  const int error =
      !flushed || terminal::lostOutputError() == 0 ? flushError : terminal::lostOutputError();
  runtime::writeError(std::string("Error: the report could not be written to standard output: ") +
                      std::strerror(error) + "\n");
  return 1;
}

// The harness's own frames stay out of call traces, as the runtime's do, in
// every program that links it.
[[maybe_unused]] const bool harnessFramesHidden =
    (runtime::hideFramesOf("unittest::", "harness/"), true);

void startUp() {
  readRunSettings();
}

void ensureInitialized() {
  // Once this thread has both, there is nothing to do and nothing to lock.
  if (!formatters.empty() && testsFilters) return;
  const Locked locked(runLock());
  // A program that did not start through `runProgram` reads them here.
  if (!runState.settingsRead) readRunSettings();
  if (formatters.empty()) {
    const std::string program = programName();
    formatters = defaultFormatters(runState.settings, program, reportName(program));
  }
  if (!testsFilters) readFilters();
}

}  // namespace unittest
