/*
 * Turns the assertion results of a peer's macros into reports on the running test. A failure takes
 * one of three ways: shown as a warning while a warning scope is open, added to a number while a
 * counting scope is open, or written as checkpoints and reported. A fatal one that is not a
 * warning then leaves the test by an exception. The depths, the messages and the flag behind this
 * are thread_local, so a scope affects the thread that opened it.
 */
#include "harness/compat/common/report.hpp"

#include <exception>

#include "harness/compat/common/sections.hpp"
#include "harness/failure.hpp"
#include "harness/internal/running_test.hpp"
#include "harness/internal/sections.hpp"
#include "harness/run_state.hpp"
#include "runtime/assertion.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/trace.hpp"

namespace unittest::compat {

namespace {

thread_local std::vector<std::string> scopedMessages;
thread_local long countingDepth = 0;
// Grows and is not reset between tests; FailureCount works with differences of it.
thread_local long countedFailures = 0;
thread_local bool fatalSeen = false;
thread_local long warningDepth = 0;

}  // namespace

std::string positionOf(const runtime::SourceLocation& where) {
  return runtime::positionText(where);
}

// `lines` must hold at least the title, as the warning branch reads its front.
void fail(std::vector<std::string> lines, bool fatal) {
  // Warnings come before counting and return early, so a fatal check in a warning scope ends
  // nothing. The 16 bytes replaced are ": Check failed: ".
  if (warningDepth > 0) {
    // A warning's title says so.
    if (const std::size_t at = lines.front().find(": Check failed: "); at != std::string::npos)
      lines.front().replace(at, 16, ": Warning: ");
    warn(std::move(lines));
    return;
  }
  if (countingDepth > 0) {
    ++countedFailures;
  } else {
    for (const std::string& line : lines) checkpoint(line);
    if (const std::string path = sectionPath(); !path.empty()) checkpoint("In section: " + path);
    for (const std::string& message : scopedMessages) checkpoint("  with " + message);
    reportFailure();
  }
  // A counted fatal failure ends the run too, just without a report.
  if (!fatal) return;
  fatalSeen = true;
  endTest();
}

void failWithCurrentException(std::string_view where) {
  const runtime::Exception record = runtime::exceptionRecord(std::current_exception());
  // Warning scopes are not consulted here: an escaped exception is a failure even inside one.
  if (countingDepth > 0) {
    ++countedFailures;
    return;
  }
  std::string title = "Unhandled exception";
  if (!where.empty()) title += std::string(" in ") + std::string(where);
  checkpoint(title + ": " + record.msg + " [" + record.name + "]");
  if (const std::string path = sectionPath(); !path.empty()) checkpoint("In section: " + path);
  reportFailure(runtime::getStackTrace(record));
}

void warn(std::vector<std::string> lines) {
  for (const std::string& message : scopedMessages) lines.push_back("  with " + message);
  if (const std::string path = sectionPath(); !path.empty()) lines.push_back("In section: " + path);
  detail::announceWarning(lines);
}

AsWarnings::AsWarnings() {
  ++warningDepth;
}

AsWarnings::~AsWarnings() {
  --warningDepth;
}

bool runningTestFailed() {
  const detail::Locked locked(detail::runLock());
  return detail::runningTest && detail::runningTest->status == TestStatus::FAILED;
}

std::string runningSuiteName() {
  const detail::Locked locked(detail::runLock());
  return detail::runningTest ? runState.testSuiteName : std::string();
}

std::string runningTestName() {
  const detail::Locked locked(detail::runLock());
  return detail::runningTest ? detail::runningTest->name : std::string();
}

bool fatalFailureSeen() {
  return fatalSeen;
}

void forgetFatalFailure() {
  fatalSeen = false;
}

void endTest() {
  throw detail::EndTest{};
}

std::string currentExceptionText() {
  const runtime::Exception record = runtime::exceptionRecord(std::current_exception());
  return record.msg.empty() ? record.name : record.name + ": " + record.msg;
}

// Rethrows the exception being handled to learn its type, so it must be called from a catch block;
// without one, the bare throw ends the program.
bool endingTest() {
  try {
    throw;
  } catch (const detail::EndTest&) {
    return true;
  } catch (...) {
    return false;
  }
}

ScopedMessage::ScopedMessage(std::string text) {
  scopedMessages.push_back(std::move(text));
}

// Removes the newest message, which is its own because scopes close in reverse order.
ScopedMessage::~ScopedMessage() {
  scopedMessages.pop_back();
}

// The starting number makes nesting work: begun at 0 with an inner scope begun at 2, a total of 5
// gives 5 outside and 3 inside.
FailureCount::FailureCount() : before_(countedFailures) {
  ++countingDepth;
}

FailureCount::~FailureCount() {
  --countingDepth;
}

long FailureCount::count() const {
  return countedFailures - before_;
}

bool countingFailures() {
  return countingDepth > 0;
}

void countFailure() {
  ++countedFailures;
}

}  // namespace unittest::compat
