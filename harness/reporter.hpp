// The reporter interface: every event of a run reaches the registered
// reporters through these five operations; the harness prints nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace unittest {

/// The outcome of one test.
enum class TestStatus : std::uint8_t { OK, FAILED, SKIPPED };

/// "OK", "FAILED" or "SKIPPED".
[[nodiscard]] constexpr std::string_view statusName(TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      return "OK";
    case TestStatus::FAILED:
      return "FAILED";
    case TestStatus::SKIPPED:
      return "SKIPPED";
  }
  return "";
}

/// What a reporter receives when a test ends.
struct TestResult {
  std::string suiteName;
  std::string testName;
  TestStatus status = TestStatus::OK;
};

/// The reporter base; every operation does nothing unless overridden.
class OutputFormatter {
 public:
  OutputFormatter() = default;
  OutputFormatter(const OutputFormatter&) = delete;
  OutputFormatter& operator=(const OutputFormatter&) = delete;
  virtual ~OutputFormatter() = default;

  /// A suite starts, whatever the filters select.
  virtual void suiteStarted(const std::string& /*suiteName*/) {}
  /// A selected test starts.
  virtual void testStarted(const std::string& /*testName*/) {}
  /// A check, an expectation or the test body failed. `checkpoints` are the
  /// failure's texts; `stackTrace` is empty except for an exception that
  /// escaped the test body.
  virtual void failureOccurred(const std::vector<std::string>& /*checkpoints*/,
                               const std::string& /*stackTrace*/) {}
  /// A selected test ended, with its final status.
  virtual void testEnded(const TestResult& /*testResult*/) {}
  /// The suite ended, also when an exception escaped it.
  virtual void suiteEnded() {}
};

}  // namespace unittest
