#include "harness/failure.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness/internal/running_test.hpp"
#include "harness/internal/sections.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/run_state.hpp"

namespace unittest {

void checkpoint(std::string_view text) {
  checkpoints.emplace_back(text);
}

void reportFailure(std::string_view stackTrace) {
  detail::fail(stackTrace, nullptr);
}

namespace detail {

namespace {

/// Ends the process at the first failure. The normal exit flushes what the
/// reporters left buffered; but from any other thread than the one that
/// runs the suites it would destroy the program's objects under that
/// thread's feet, so another thread flushes the streams and ends at once.
[[noreturn]] void endRun() {
  runEnded(false);
  if (suiteThread == std::thread::id() || suiteThread == std::this_thread::get_id()) std::exit(1);
  std::fflush(nullptr);
  std::_Exit(1);
}

/// Where the failed check's own lines start in `checkpoints`.
constinit thread_local std::size_t headline = 0;

}  // namespace

void announceWarning(const std::vector<std::string>& texts) {
  const Locked locked(runLock());
  Reporters* reporters = runningTest ? runningTest->reporters : &formatters;
  if (reporters == &formatters) ensureInitialized();
  announce(*reporters, [&](OutputFormatter& f) { f.warningReported(texts); });
}

void markHeadline() noexcept {
  headline = checkpoints.size();
}

void fail(std::string_view stackTrace, const EscapedException* escaped) {
  // Before the lock: the context's values are written by the program's code.
  appendContextLines(checkpoints);
  const std::size_t first = headline < checkpoints.size() ? headline : 0;
  headline = 0;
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
  const FailureReport report{checkpoints, trace, escaped, runState.settings.abortOnError, first};
  try {
    announce(*reporters, [&](OutputFormatter& f) { f.failureReported(report); });
  } catch (...) {
    // The texts went to the reporters before the one that raised; kept,
    // they would reach those again with the next failure.
    checkpoints.clear();
    throw;
  }
  if (runState.settings.abortOnError) endRun();
  checkpoints.clear();
}

}  // namespace detail

}  // namespace unittest
