#include "harness/frames.hpp"

#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/failure.hpp"
#include "harness/internal/running_test.hpp"
#include "harness/internal/sections.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/run_selection.hpp"
#include "harness/run_state.hpp"
#include "harness/selection.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace detail {

namespace {

/// Tests ended, and those of them that were skipped; under the lock.
int endedTests = 0;
int skippedTests = 0;

/// The names of the suites that a nested suite interrupts, innermost last.
std::vector<std::string> enclosingSuites;
int suiteDepth = 0;

/// Refuses a frame that would run inside the running test: a test or a
/// suite there could not be listed, selected or counted, so the running
/// test fails and says why instead. The caller holds the lock.
bool refusedInsideTest(std::string_view what, std::string_view name) {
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

/// Makes the process forget this thread's reporters when the thread ends:
/// another thread's failure must not reach a list that is gone.
void forgetReportersAtExit() {
  struct Forget {
    Forget() = default;
    Forget(const Forget&) = delete;
    Forget& operator=(const Forget&) = delete;
    ~Forget() {
      const Locked locked(runLock());
      if (suiteReporters == &formatters) suiteReporters = nullptr;
    }
  };
  // Made after this thread's reporters, so it ends before them.
  static thread_local const Forget forget;
  (void)forget;
}

}  // namespace

bool enterSuite(TextRange given) {
  const std::string_view name(given.data(), given.size());
  const Locked locked(runLock());
  if (refusedInsideTest("The suite", name)) return false;
  if (suiteDepth > 0) enclosingSuites.push_back(runState.testSuiteName);
  ++suiteDepth;
  runState.testSuiteName.assign(name);
  ensureInitialized();
  suiteReporters = &formatters;
  suiteThread = std::this_thread::get_id();
  forgetReportersAtExit();
  return true;
}

void announceSuiteStarted(TextRange name) {
  const std::string suiteName(name.data(), name.size());
  const Locked locked(runLock());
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
  // Held once for the whole start: each test pays for one lock here and one
  // at its end.
  const Locked locked(runLock());
  ensureInitialized();
  if (refusedInsideTest("The test", name)) return false;
  if (namedBefore(runState.testSuiteName, name)) {
    checkpoints.emplace_back("Error: two tests are named " +
                             listedName(runState.testSuiteName, name));
    fail({}, nullptr);
    return false;
  }
  if (!shouldRun(runState.testSuiteName, name) || !runsHere(runState.testSuiteName, name))
    return false;
  checkpoints.clear();
  startSections();
  runningTest.reset(new RunningTest{std::string(name), TestStatus::OK, &formatters});
  noteTestStarted(runState.testSuiteName, name);
  try {
    announce(formatters, [&](OutputFormatter& f) { f.testStarted(runningTest->name); });
  } catch (...) {
    noteTestEnded();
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
      if (end.skipped && runningTest->status == TestStatus::OK) {
        runningTest->status = TestStatus::SKIPPED;
        runningTest->skipReason = end.reason;
      }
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

bool onlySkippedTestsRan() {
  return endedTests > 0 && skippedTests == endedTests;
}

namespace {

/// A test that must or may fail passes when it failed; one that must fail
/// and did not fails, saying so.
void settleExpectedFailures() {
  bool passedWrongly = false;
  {
    const Locked locked(runLock());
    const TestStatus status = runningTest->status;
    if ((runningTest->mustFail || runningTest->mayFail) && status == TestStatus::FAILED) {
      runningTest->status = TestStatus::OK;
      return;
    }
    passedWrongly = runningTest->mustFail && status == TestStatus::OK;
  }
  if (!passedWrongly) return;
  checkpoint("The test passed, but it must fail");
  fail({}, nullptr);
}

}  // namespace

void endTest() {
  try {
    settleExpectedFailures();
  } catch (...) {
    // A reporter raised on the failure that says so: the test has failed.
  }
  const Locked locked(runLock());
  // Whatever the reporters do, the next test finds none running.
  struct Finish {
    Finish(const Finish&) = delete;
    Finish& operator=(const Finish&) = delete;
    Finish() = default;
    ~Finish() {
      noteTestEnded();
      runningTest.reset();
      checkpoints.clear();
    }
  } finish;
  if (runningTest->status == TestStatus::FAILED) runState.programResult = 1;
  ++endedTests;
  if (runningTest->status == TestStatus::SKIPPED) ++skippedTests;
  const TestResult result{runState.testSuiteName, runningTest->name, runningTest->status,
                          runningTest->skipReason};
  announce(*runningTest->reporters, [&](OutputFormatter& f) { f.testEnded(result); });
}

}  // namespace detail

}  // namespace unittest
