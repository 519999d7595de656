// How a peer's assertion reaches the harness: its texts become one failure
// of the running test, with the scoped messages (INFO, SCOPED_TRACE) that
// are live; a fatal one then ends the test, or the section's run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harness/value_buffer.hpp"
#include "runtime/source_location.hpp"

namespace unittest::compat {

/// The pieces streamed into a peer's message (INFO("n is " << n)), each
/// written as a failure's value line writes it; no stream header needed.
struct MessageText {
  detail::ValueText text;
  template <class T>
  MessageText& operator<<(const T& value) {
    detail::writeValue(text, value);
    return *this;
  }
  [[nodiscard]] std::string str() const { return text.text; }
};

/// "<file>(<line>, <column>)", as the harness writes a position.
[[nodiscard]] std::string positionOf(const runtime::SourceLocation& where);

/// Reports one failure with `lines`, the first one the failure's title. A
/// fatal failure then ends the running test (or section run).
void fail(std::vector<std::string> lines, bool fatal);

/// Reports the exception being handled as one escaping the test body
/// does, with its trace, without ending the test; `where` names the step
/// it left ("SetUp()"), empty for the body.
void failWithCurrentException(std::string_view where = {});

/// Whether the running test has failed, and whether a fatal failure of a
/// peer's assertion ended part of it.
[[nodiscard]] bool runningTestFailed();
[[nodiscard]] bool fatalFailureSeen();
/// The running test's suite and name; empty outside any test.
[[nodiscard]] std::string runningSuiteName();
[[nodiscard]] std::string runningTestName();
/// Forgets the fatal failure, as a new test starts.
void forgetFatalFailure();

/// Ends the running test at once, without a failure of its own: a fatal
/// assertion that already reported, or a peer's request to stop.
[[noreturn]] void endTest();

/// A text for the harness's reports: "<kind>: <message>" of the exception
/// being handled.
[[nodiscard]] std::string currentExceptionText();

/// Whether the exception being handled is the harness's own end of a test,
/// which a peer's handlers must let pass.
[[nodiscard]] bool endingTest();

/// A message shown with every failure while it lives (INFO, CAPTURE,
/// SCOPED_TRACE), innermost last.
class ScopedMessage {
 public:
  explicit ScopedMessage(std::string text);
  ScopedMessage(const ScopedMessage&) = delete;
  ScopedMessage& operator=(const ScopedMessage&) = delete;
  ~ScopedMessage();
};

/// Counts the failures of the running test instead of reporting them, for
/// a test that is expected to fail; nests.
class FailureCount {
 public:
  FailureCount();
  FailureCount(const FailureCount&) = delete;
  FailureCount& operator=(const FailureCount&) = delete;
  ~FailureCount();
  [[nodiscard]] long count() const;

 private:
  long before_;
};

/// Shows the failures of its scope as warnings, which fail nothing
/// (doctest's WARN); nests.
class AsWarnings {
 public:
  AsWarnings();
  AsWarnings(const AsWarnings&) = delete;
  AsWarnings& operator=(const AsWarnings&) = delete;
  ~AsWarnings();
};

/// Shows `lines`, with the scoped messages, as a warning: reported, never a failure.
void warn(std::vector<std::string> lines);

/// Whether failures are counted rather than reported just now.
[[nodiscard]] bool countingFailures();
/// Counts one failure.
void countFailure();

}  // namespace unittest::compat
