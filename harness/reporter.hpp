// The reporter interface: every event of a run reaches the registered
// reporters through these five operations; the harness prints nothing.
#pragma once

#include <cstddef>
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
  std::string skipReason = {};  ///< what a SKIPPED test gave as its reason
};

/// The exception that escaped a test body, for a failure that reports one.
struct EscapedException {
  std::string kind;     ///< its kind's name, such as "UnpackDefect"
  std::string message;  ///< may be empty
};

/// Everything the harness knows of one failure.
struct FailureReport {
  const std::vector<std::string>& checkpoints;  ///< the failure's texts
  const std::string& stackTrace;                ///< empty but for an escaped exception
  const EscapedException* exception = nullptr;  ///< the escaped exception, else null
  /// The run ends right after the reporters have the failure (the abort
  /// setting): neither the test's end nor the suite's is announced.
  bool endsRun = false;
  /// Where the failed check's own lines start in `checkpoints`, after the
  /// lines left for it by `checkpoint`: its first line heads the failure.
  std::size_t headline = 0;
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
  /// The failure step calls this one; it hands the texts and the trace on
  /// to `failureOccurred`. A reporter that needs the rest of what is known
  /// of the failure overrides it instead.
  virtual void failureReported(const FailureReport& failure) {
    failureOccurred(failure.checkpoints, failure.stackTrace);
  }
  /// A warning: its texts, which fail nothing.
  virtual void warningReported(const std::vector<std::string>& /*texts*/) {}
  /// A selected test ended, with its final status.
  virtual void testEnded(const TestResult& /*testResult*/) {}
  /// The suite ended, also when an exception escaped it.
  virtual void suiteEnded() {}
  /// The run ends, and its exact filters named these tests (listed names,
  /// "suite::test"), which do not exist; the process fails.
  virtual void testsMissing(const std::vector<std::string>& /*listedNames*/) {}
  /// Whether output that this reporter owes (a report file) was lost; the
  /// program then ends with status 1, whatever the tests did.
  [[nodiscard]] virtual bool lostOutput() const { return false; }
};

}  // namespace unittest
