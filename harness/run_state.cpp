#include "harness/run_state.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>

#include "harness/default_reporters.hpp"
#include "harness/junit.hpp"
#include "harness/terminal.hpp"
#include "runtime/assertion.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/trace.hpp"

namespace unittest {

thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
thread_local std::vector<std::string> checkpoints;
thread_local std::optional<FilterSet> testsFilters;
RunState runState;

namespace {

using Reporters = std::vector<std::unique_ptr<OutputFormatter>>;

/// The one lock of the run: held for every announcement and every change
/// of the running test, so that a failure in any thread reaches the
/// reporters in one piece. Recursive: a reporter may fail a check. Never
/// destroyed, since a failure with `abortOnError` ends the process holding it.
std::recursive_mutex& runLock() {
  static auto* lock = new std::recursive_mutex;  // NOLINT(cppcoreguidelines-owning-memory)
  return *lock;
}

using Locked = std::lock_guard<std::recursive_mutex>;

/// The test that is running, in whatever thread; at most one at a time.
struct RunningTest {
  std::string name;
  TestStatus status = TestStatus::OK;
  Reporters* reporters;  ///< of the thread that runs it
};

// Under the lock, all of them.
std::unique_ptr<RunningTest> runningTest;
/// The reporters of the thread that runs the suites: those of a failure
/// outside any test, in a thread that has none of its own.
Reporters* suiteReporters = nullptr;
/// The names of the suites that a nested suite interrupts, innermost last.
std::vector<std::string> enclosingSuites;
int suiteDepth = 0;

/// Calls `operation` on every reporter in turn. A reporter must not register
/// or remove reporters while it is being called.
template <class Operation>
void announce(Reporters& reporters, Operation&& operation) {
  const Locked locked(runLock());
  const std::size_t count = reporters.size();
  for (std::size_t i = 0; i < count; ++i) {
    runtime::chckNilDisp(reporters[i].get());
    operation(*reporters[i]);
    runtime::assertion(reporters.size() == count, "formatters.len == count",
                       "reporters changed while being called");
  }
}

void readRunSettings() {
  runState.settings = readSettings();
  runState.settingsRead = true;
  runState.abortOnError = runState.settings.abortOnError;
}

const Settings& settings() {
  if (!runState.settingsRead) readRunSettings();
  return runState.settings;
}

void readFilters() {
  testsFilters.emplace();
  testsFilters->reserve(static_cast<std::size_t>(runtime::paramCount()) + 1);
  for (int i = 1; i <= runtime::paramCount(); ++i) testsFilters->insert(runtime::cmdLine[i]);
  if (settings().bazelFilter) testsFilters->insert(*settings().bazelFilter);
  detail::configureSelection(settings());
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
  if (settings().exactFilters) {
    for (int i = 1; i <= runtime::paramCount(); ++i) named.emplace_back(runtime::cmdLine[i]);
  }
  return junitReportName(program, named);
}

/// The failure step, for whichever thread fails; `escaped` is the exception
/// that escaped a test body, when that is the failure.
void fail(std::string_view stackTrace, const EscapedException* escaped) {
  const Locked locked(runLock());
  Reporters* reporters = &formatters;
  if (runningTest) {
    runningTest->status = TestStatus::FAILED;
    reporters = runningTest->reporters;
  } else {
    // Outside any test no test frame sets the result, so the failure does.
    runState.programResult = 1;
    if (formatters.empty() && suiteReporters != nullptr) reporters = suiteReporters;
  }
  if (reporters == &formatters) ensureInitialized();
  const std::string trace(stackTrace);
  const FailureReport report{checkpoints, trace, escaped, runState.abortOnError};
  try {
    announce(*reporters, [&](OutputFormatter& f) { f.failureReported(report); });
  } catch (...) {
    // The texts went to the reporters before the one that raised; kept,
    // they would reach those again with the next failure.
    checkpoints.clear();
    throw;
  }
  // The normal exit flushes what the reporters left buffered.
  if (runState.abortOnError) std::exit(1);
  checkpoints.clear();
}

/// Refuses a frame that would run inside the running test: a test or a
/// suite there could not be listed, selected or counted, so the running
/// test fails and says why instead.
bool refusedInsideTest(std::string_view what, std::string_view name) {
  const Locked locked(runLock());
  if (!runningTest) return false;
  std::string text(what);
  text += " \"";
  text += name;
  text += "\" did not run: tests and suites cannot run inside a test (\"";
  text += runningTest->name;
  text += "\")";
  checkpoints.emplace_back(std::move(text));
  fail({}, nullptr);
  return true;
}

}  // namespace

int exitStatus() {
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  detail::tellEmptySelection();
  const bool named = detail::everyExactFilterMatched();
  const Locked locked(runLock());
  bool lost = false;
  for (const auto& reporter : formatters) lost = lost || (reporter && reporter->lostOutput());
  if (flushed && std::ferror(stdout) == 0) return named && !lost ? runState.programResult : 1;
  // The error of the write that failed, not whatever errno holds by now.
  const int error =
      !flushed || terminal::lostOutputError() == 0 ? flushError : terminal::lostOutputError();
  runtime::writeError(std::string("Error: the report could not be written to standard output: ") +
                      std::strerror(error) + "\n");
  return 1;
}

void startUp() {
  readRunSettings();
}

void ensureInitialized() {
  const Locked locked(runLock());
  if (formatters.empty()) {
    const std::string program = programName();
    formatters = defaultFormatters(settings(), program, reportName(program));
  }
  if (!testsFilters) readFilters();
}

void checkpoint(std::string_view text) {
  checkpoints.emplace_back(text);
}

void reportFailure(std::string_view stackTrace) {
  fail(stackTrace, nullptr);
}

namespace detail {

bool enterSuite(TextRange given) {
  const std::string_view name(given.data(), given.size());
  if (refusedInsideTest("The suite", name)) return false;
  const Locked locked(runLock());
  if (suiteDepth > 0) enclosingSuites.push_back(runState.testSuiteName);
  ++suiteDepth;
  runState.testSuiteName.assign(name);
  ensureInitialized();
  suiteReporters = &formatters;
  return true;
}

void announceSuiteStarted(TextRange name) {
  const std::string suiteName(name.data(), name.size());
  announce(formatters, [&](OutputFormatter& f) { f.suiteStarted(suiteName); });
}

void announceSuiteEnded() {
  const Locked locked(runLock());
  // The suite around a nested one gets its name back, whatever the reporters do.
  struct Leave {
    ~Leave() {
      if (--suiteDepth == 0) return;
      runState.testSuiteName = std::move(enclosingSuites.back());
      enclosingSuites.pop_back();
    }
  } leave;
  announce(formatters, [](OutputFormatter& f) { f.suiteEnded(); });
}

bool beginTest(TextRange given) {
  const std::string_view name(given.data(), given.size());
  ensureInitialized();
  if (refusedInsideTest("The test", name)) return false;
  const Locked locked(runLock());
  if (!shouldRun(runState.testSuiteName, name) || !runsHere(runState.testSuiteName, name))
    return false;
  checkpoints.clear();
  runningTest.reset(new RunningTest{std::string(name), TestStatus::OK, &formatters});
  try {
    announce(formatters, [&](OutputFormatter& f) { f.testStarted(runningTest->name); });
  } catch (...) {
    runningTest.reset();
    throw;
  }
  return true;
}

namespace {

/// Turns the exception that escaped the body into a failure of the test.
void failWithException(const std::exception_ptr& escaped) {
  const runtime::Exception record = runtime::exceptionRecord(escaped);
  checkpoint("Unhandled exception: " + record.msg + " [" + record.name + "]");
  const EscapedException exception{record.name, record.msg};
  fail(runtime::getStackTrace(record), &exception);
}

}  // namespace

void failTest() {
  const std::exception_ptr escaped = std::current_exception();
  try {
    try {
      std::rethrow_exception(escaped);
    } catch (const EndTest& end) {
      const Locked locked(runLock());
      if (end.skipped && runningTest->status == TestStatus::OK)
        runningTest->status = TestStatus::SKIPPED;
    } catch (...) {
      failWithException(escaped);
    }
  } catch (...) {
    // The end of the test always runs: the result is set and the end announced.
    {
      const Locked locked(runLock());
      runningTest->status = TestStatus::FAILED;
    }
    endTest();
    throw;
  }
}

void endTest() {
  const Locked locked(runLock());
  // Whatever the reporters do, the next test finds none running.
  struct Finish {
    Finish(const Finish&) = delete;
    Finish& operator=(const Finish&) = delete;
    Finish() = default;
    ~Finish() {
      runningTest.reset();
      checkpoints.clear();
    }
  } finish;
  if (runningTest->status == TestStatus::FAILED) runState.programResult = 1;
  const TestResult result{runState.testSuiteName, runningTest->name, runningTest->status};
  announce(*runningTest->reporters, [&](OutputFormatter& f) { f.testEnded(result); });
}

}  // namespace detail

}  // namespace unittest
