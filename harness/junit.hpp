// A reporter that writes the results as a JUnit XML file, for CI systems.
//
// Opt-in: with `ZUTTEST_JUNIT_XML` (or, under Bazel, `XML_OUTPUT_FILE`) set
// to a path, the harness registers it beside the console reporter. The file
// is replaced as a whole (written to a temporary file beside it, then
// renamed) at the end of every suite, and removed while a suite runs, so a
// run that stops early never leaves a half-written report, nor an earlier
// run's in its place. A run stopped by `ZUTTEST_ABORT_ON_ERROR` writes the
// report of what ran, the aborting test failed, before it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/reporter.hpp"

namespace unittest {

/// `text` as XML character data or attribute value: markup characters as
/// entities; bytes XML cannot hold (control bytes, ill-formed UTF-8 such as
/// encoded surrogates, and the two bytes' worth of U+FFFE and U+FFFF) as
/// the four characters `\xHH` each.
[[nodiscard]] std::string xmlEscape(std::string_view text);

/// The report's file for the path setting: a path ending in "/" is a folder,
/// in which the process writes "<reportName>.xml".
[[nodiscard]] std::string junitFilePath(const std::string& setting, const std::string& reportName);

/// The name of a process's report in a folder: the program's name, and for
/// a process that runs only the tests that exact filters name, those
/// filters, each after a ".", with every byte but letters, digits, "-" and
/// "_" as "%HH" (a name too long for a file ends in a hash of the whole).
[[nodiscard]] std::string junitReportName(std::string_view programName,
                                          const std::vector<std::string_view>& exactFilters);

/// Collects the results and writes them as JUnit XML to `path`.
class JUnitOutputFormatter final : public OutputFormatter {
 public:
  /// Removes what an earlier run left at `path`. `programName` names the
  /// document's `testsuites`.
  explicit JUnitOutputFormatter(std::string path, std::string programName = {});

  void suiteStarted(const std::string& suiteName) override;
  void testStarted(const std::string& testName) override;
  void failureReported(const FailureReport& failure) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;
  /// Adds an error case for each missing test, in its suite, and writes the
  /// report again.
  void testsMissing(const std::vector<std::string>& listedNames) override;
  /// Whether a report could not be written (said once on standard error).
  [[nodiscard]] bool lostOutput() const override { return writeFailed_; }

  /// The whole document for the suites so far, each suite in which a test
  /// ran; a test that is still running counts as failed.
  [[nodiscard]] std::string document() const;

 private:
  struct Failure {
    bool error = false;  ///< an exception escaped the body
    std::string message;
    std::string type;
    std::string text;
  };
  struct TestCase {
    std::string name;
    TestStatus status = TestStatus::OK;
    std::int64_t started = 0;  ///< monotonic nanoseconds
    std::int64_t nanoseconds = 0;
    std::vector<Failure> failures;
    std::string skipReason = {};
  };
  struct Suite {
    std::string name;
    std::string timestamp;
    std::int64_t started = 0;
    std::optional<std::int64_t> nanoseconds;  ///< set when the suite ended
    std::vector<TestCase> tests;
  };

  struct Totals {
    std::size_t tests = 0;
    std::size_t failures = 0;  ///< failed tests without an error
    std::size_t errors = 0;    ///< tests that an exception ended
    std::size_t skipped = 0;
    std::int64_t nanoseconds = 0;
  };

  void addSuite(const std::string& name);
  /// The suite that is running, or the last one.
  [[nodiscard]] Suite& currentSuite();
  void removeReport() const;
  void writeFile();
  void addSuiteElement(std::string& xml, const Suite& suite, Totals& all) const;
  void addTestCase(std::string& xml, const TestCase& test, std::string_view suiteName, bool running,
                   Totals& totals) const;
  static void addFailure(std::string& xml, const Failure& failure);
  static void addCounts(std::string& xml, const Totals& totals);

  std::string path_;
  std::string programName_;
  std::vector<Suite> suites_;
  std::vector<std::size_t> open_;  ///< suites started and not ended, innermost last
  std::optional<TestCase> running_;
  bool written_ = false;
  bool writeFailed_ = false;
};

}  // namespace unittest
