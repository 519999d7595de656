#include "harness/run_state.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "harness/default_reporters.hpp"
#include "harness/internal/running_test.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/junit.hpp"
#include "harness/run_summary.hpp"
#include "harness/terminal.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/trace.hpp"

namespace unittest {

thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
thread_local std::vector<std::string> checkpoints;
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

/// The name of this process's report in a report folder: processes with
/// other filters have files of their own (and processes with the same
/// ones, side by side, numbered files: JUnitFileOptions).
std::string reportName(const std::string& program) {
  std::vector<std::string_view> named;
  // Other filters and exclusions select other tests: a file of their own.
  const CommandLine& line = runState.settings.commandLine;
  named = line.filters;
  std::vector<std::string> excluded;
  excluded.reserve(line.exclusions.size());
  for (const std::string_view exclusion : line.exclusions)
    excluded.push_back("-" + std::string(exclusion));
  named.insert(named.end(), excluded.begin(), excluded.end());
  return junitReportName(program, named);
}

}  // namespace

namespace detail {

bool endsTestHere() {
  const Locked locked(runLock());
  const std::thread::id self = std::this_thread::get_id();
  if (runningTest) return runningTest->thread == self;
  return suiteThread == std::thread::id() || suiteThread == self;
}

}  // namespace detail

int exitStatus() {
  // Every test ran: what ends the process from here on is no early end.
  detail::runEnded(true);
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

// Declared with the command line it comes from; kept with the settings.
const std::vector<std::string_view>& programArguments() {
  return runState.settings.commandLine.programArguments;
}

void startUp() {
  readRunSettings();
}

void ensureInitialized() {
  // Once this thread has both, there is nothing to do and nothing to lock.
  if (!formatters.empty() && testsFilters) return;
  const Locked locked(runLock());
  // A program that did not start through `runProgram` reads them here.
  if (!runState.settingsRead) readRunSettings();
  detail::watchForUnfinishedRun(false, runState.programResult);
  if (formatters.empty()) {
    const std::string program = programName();
    formatters = defaultFormatters(runState.settings, program, reportName(program));
  }
  if (!testsFilters) readFilters();
}

}  // namespace unittest
