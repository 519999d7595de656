// What the run state, the failure step and the test frame share inside the
// harness: the run's lock, the running test and the reporter walk.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/reporter.hpp"
#include "runtime/assertion.hpp"
#include "runtime/exceptions.hpp"

namespace unittest::detail {

using Reporters = std::vector<std::unique_ptr<OutputFormatter>>;

/// The one lock of the run: held for every announcement and every change
/// of the running test, so that a failure in any thread reaches the
/// reporters in one piece. Recursive: a reporter may fail a check.
[[nodiscard]] std::recursive_mutex& runLock();
using Locked = std::lock_guard<std::recursive_mutex>;

/// The test that is running, in whatever thread; at most one at a time.
struct RunningTest {
  std::string name;
  TestStatus status = TestStatus::OK;
  Reporters* reporters;  ///< of the thread that runs it
  std::string skipReason = {};
  /// What its failures count for: it must fail, or it may.
  bool mustFail = false;
  bool mayFail = false;
  std::thread::id thread = std::this_thread::get_id();  ///< the one that may end it
};

// Under the lock, all three.
/// The running test; null between tests.
extern std::unique_ptr<RunningTest> runningTest;
/// The reporters of the thread that runs the suites: those of a failure
/// outside any test, in a thread that has none of its own.
extern Reporters* suiteReporters;
/// The thread that runs the suites; none before the first suite.
extern std::thread::id suiteThread;

/// Calls `operation` on every reporter in turn; the caller holds the lock.
/// A reporter must not register or remove reporters while it is being called.
template <class Operation>
void announce(Reporters& reporters, Operation&& operation) {
  const std::size_t count = reporters.size();
  for (std::size_t i = 0; i < count; ++i) {
    runtime::chckNilDisp(reporters[i].get());
    operation(*reporters[i]);
    runtime::assertion(reporters.size() == count, "formatters.len == count",
                       "reporters changed while being called");
  }
}

/// Whether this thread may end the test that runs (its own), or, between
/// tests, whether it runs the suites. Another thread's end of a test would
/// end that thread, or the process, and not the test. Takes the lock.
[[nodiscard]] bool endsTestHere();

/// The status that a process whose exact filters name skipped tests alone
/// ends with, for CTest's SKIP_RETURN_CODE.
inline constexpr int skippedStatus = 77;

/// Whether tests ran and every one of them was SKIPPED; under the lock.
[[nodiscard]] bool onlySkippedTestsRan();

/// The failure step, for whichever thread fails; `escaped` is the exception
/// that escaped a test body, when that is the failure.
void fail(std::string_view stackTrace, const EscapedException* escaped);

}  // namespace unittest::detail
