// The failure step that checks, expectations and the test frame share:
// texts are gathered with `checkpoint`, then handed on by `reportFailure`.
// Kept apart from the run state so that a check needs no more than this.
#pragma once

#include <string>
#include <string_view>

namespace unittest {

/// Leaves `text` for the next failure of the running test.
void checkpoint(std::string_view text);

/// The failure step: marks the running test failed (outside any test, the
/// program result becomes 1) and hands the gathered texts and `stackTrace`
/// to every reporter; ends the process with status 1 when `abortOnError` is
/// set. Any thread may call it: a thread that runs no test of its own
/// reports to the test that is running, through that test's reporters.
void reportFailure(std::string_view stackTrace = {});

namespace detail {
/// Marks the next text as the first line of the failure being recorded,
/// after whatever context was left for it.
void markHeadline() noexcept;

/// Thrown to end the running test at once, after whatever made it end was
/// reported. The test frame's guard knows it: the test ends with its status
/// as it stands (`skipped` turns a test that has not failed into SKIPPED),
/// and it is not reported as an unhandled exception. Not derived from
/// `std::exception`, so that a body's `catch (const std::exception&)` lets
/// it pass; outside any test it is an unhandled exception like any other.
struct EndTest {
  bool skipped = false;
  std::string reason = {};  ///< why a skipped test was skipped
};
}  // namespace detail

}  // namespace unittest
