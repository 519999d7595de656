#include "harness/failure.hpp"

#include <cstdlib>
#include <string>

#include "harness/internal/running_test.hpp"
#include "harness/run_state.hpp"

namespace unittest {

void checkpoint(std::string_view text) {
  checkpoints.emplace_back(text);
}

void reportFailure(std::string_view stackTrace) {
  detail::fail(stackTrace, nullptr);
}

namespace detail {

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

}  // namespace detail

}  // namespace unittest
