// A reporter that writes the results as a JUnit XML file, for CI systems.
//
// Opt-in: with `ZUTTEST_JUNIT_XML` set to a path, the harness registers it
// beside the console reporter. The file is replaced as a whole (written to a
// temporary file beside it, then renamed) at the end of every suite, so an
// interrupted run never leaves a half-written file in its place.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/reporter.hpp"

namespace unittest {

/// `text` as XML character data or attribute value: markup characters as
/// entities; bytes XML cannot hold (control bytes, invalid UTF-8) as the
/// four characters `\xHH`.
[[nodiscard]] std::string xmlEscape(std::string_view text);

/// Collects the results and writes them as JUnit XML to `path`.
class JUnitOutputFormatter final : public OutputFormatter {
 public:
  explicit JUnitOutputFormatter(std::string path) : path_(std::move(path)) {}

  void suiteStarted(const std::string& suiteName) override;
  void testStarted(const std::string& testName) override;
  void failureOccurred(const std::vector<std::string>& checkpoints,
                       const std::string& stackTrace) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;

  /// The whole document for the suites so far.
  [[nodiscard]] std::string document() const;

 private:
  struct TestCase {
    std::string name;
    TestStatus status = TestStatus::OK;
    std::vector<std::string> failures;
  };
  struct Suite {
    std::string name;
    std::vector<TestCase> tests;
  };

  void writeFile() const;

  std::string path_;
  std::vector<Suite> suites_;
  std::vector<std::string> pendingFailures_;
};

/// The JUnit reporter for `ZUTTEST_JUNIT_XML`, or null when it is not set.
[[nodiscard]] std::unique_ptr<JUnitOutputFormatter> junitFormatterFromEnvironment();

}  // namespace unittest
