#include "harness/run_state.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "harness/settings.hpp"
#include "harness/terminal.hpp"
#include "runtime/assertion.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/trace.hpp"

namespace unittest {

thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
thread_local std::vector<std::string> checkpoints;
thread_local std::optional<FilterSet> testsFilters;
bool abortOnError = false;
std::string testSuiteName;
int programResult = 0;

namespace {

/// The status of the running test; null outside any test.
thread_local TestStatus* runningStatus = nullptr;

/// The exception whose failure is being reported; null otherwise.
thread_local const detail::EscapedException* reportedException = nullptr;

/// Calls `operation` on every reporter in turn. A reporter must not register
/// or remove reporters while it is being called.
template <class Operation>
void announce(Operation&& operation) {
  const std::size_t count = formatters.size();
  for (std::size_t i = 0; i < count; ++i) {
    runtime::chckNilDisp(formatters[i].get());
    operation(*formatters[i]);
    runtime::assertion(formatters.size() == count, "formatters.len == count",
                       "reporters changed while being called");
  }
}

void readFilters() {
  testsFilters.emplace();
  testsFilters->reserve(static_cast<std::size_t>(runtime::paramCount()));
  for (int i = 1; i <= runtime::paramCount(); ++i) testsFilters->insert(runtime::cmdLine[i]);
  detail::configureSelection(readSettings());
}

}  // namespace

int exitStatus() {
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  const bool named = detail::everyExactFilterMatched();
  if (flushed && std::ferror(stdout) == 0) return named ? programResult : 1;
  // The error of the write that failed, not whatever errno holds by now.
  const int error =
      !flushed || terminal::lostOutputError() == 0 ? flushError : terminal::lostOutputError();
  runtime::writeError(std::string("Error: the report could not be written to standard output: ") +
                      std::strerror(error) + "\n");
  return 1;
}

// The harness's own frames stay out of call traces, as the runtime's do, in
// every program that links it.
[[maybe_unused]] const bool harnessFramesHidden = (runtime::hideFramesOf("unittest::", "harness/"), true);

void startUp() {
  abortOnError = readSettings().abortOnError;
}

void ensureInitialized() {
  if (formatters.empty()) formatters = defaultFormatters(readSettings());
  if (!testsFilters) readFilters();
}

void checkpoint(std::string_view text) {
  checkpoints.emplace_back(text);
}

void reportFailure(std::string_view stackTrace) {
  // Outside any test no test frame sets the result, so the failure does.
  if (runningStatus != nullptr)
    *runningStatus = TestStatus::FAILED;
  else
    programResult = 1;
  ensureInitialized();
  const std::string trace(stackTrace);
  try {
    announce([&](OutputFormatter& f) { f.failureOccurred(checkpoints, trace); });
  } catch (...) {
    // The texts went to the reporters before the one that raised; kept,
    // they would reach those again with the next failure.
    checkpoints.clear();
    throw;
  }
  // The normal exit flushes what the reporters left buffered.
  if (abortOnError) std::exit(1);
  checkpoints.clear();
}

namespace detail {

const EscapedException* escapedException() noexcept {
  return reportedException;
}

namespace {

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

/// The tests that are running, innermost last: a test may run inside
/// another one's body.
thread_local std::vector<std::unique_ptr<TestFrame>> runningTests;

}  // namespace

void enterSuite(TextRange name) {
  testSuiteName.assign(name.data(), name.size());
  ensureInitialized();
}

void announceSuiteStarted(TextRange name) {
  const std::string suiteName(name.data(), name.size());
  announce([&](OutputFormatter& f) { f.suiteStarted(suiteName); });
}

void announceSuiteEnded() {
  announce([](OutputFormatter& f) { f.suiteEnded(); });
}

TestFrame::TestFrame(std::string_view name) : name_(name), interrupted_(runningStatus) {
  checkpoints.clear();
  runningStatus = &status_;
}

void TestFrame::start() {
  announce([&](OutputFormatter& f) { f.testStarted(name_); });
}

TestFrame::~TestFrame() {
  runningStatus = interrupted_;
}

void TestFrame::fail(const std::exception_ptr& escaped) {
  try {
    const runtime::Exception record = runtime::exceptionRecord(escaped);
    checkpoint("Unhandled exception: " + record.msg + " [" + record.name + "]");
    const EscapedException escapedRecord{record.name, record.msg};
    reportedException = &escapedRecord;
    try {
      reportFailure(runtime::getStackTrace(record));
    } catch (...) {
      reportedException = nullptr;
      throw;
    }
    reportedException = nullptr;
  } catch (...) {
    // The end of the test always runs: the result is set and the end announced.
    status_ = TestStatus::FAILED;
    end();
    throw;
  }
}

void TestFrame::end() {
  if (status_ == TestStatus::FAILED) programResult = 1;
  const TestResult result{testSuiteName, name_, status_};
  announce([&](OutputFormatter& f) { f.testEnded(result); });
  checkpoints.clear();
}

bool beginTest(TextRange given) {
  const std::string_view name(given.data(), given.size());
  ensureInitialized();
  if (!shouldRun(testSuiteName, name) || !runsHere(testSuiteName, name)) return false;
  runningTests.push_back(std::make_unique<TestFrame>(name));
  try {
    runningTests.back()->start();
  } catch (...) {
    runningTests.pop_back();
    throw;
  }
  return true;
}

void failTest() {
  try {
    runningTests.back()->fail(std::current_exception());
  } catch (...) {
    runningTests.pop_back();
    throw;
  }
}

void endTest() {
  try {
    runningTests.back()->end();
  } catch (...) {
    runningTests.pop_back();
    throw;
  }
  runningTests.pop_back();
}

}  // namespace detail

}  // namespace unittest
