// A reporter that writes the results as a JUnit XML file, for CI systems.
//
// Opt-in: with `ZUTTEST_JUNIT_XML` (or, under Bazel, `XML_OUTPUT_FILE`) set
// to a path, the harness registers it beside the console reporter. The file
// is written at the end of every suite; a run that does not finish never
// leaves a report that reads green: a fatal stop or an early exit writes the
// report with the running test as an error saying how the process ended,
// and a process that runs one named test writes that test as not finished
// before it starts. Writing never harms another file (report_file.hpp).
#pragma once

#include <cstdint>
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

/// The name of a process's report in a folder: the program's name and its
/// filters, each after a ".", with every byte but letters, digits, "-" and
/// "_" as "%HH" (a name too long for a file ends in a hash of the whole).
[[nodiscard]] std::string junitReportName(std::string_view programName,
                                          const std::vector<std::string_view>& filters);

/// Where and how a report is written.
struct JUnitFileOptions {
  /// The path is a folder's "<name>.xml": the process claims the name for
  /// its life, and takes "<name>.2.xml" and on while other live processes
  /// hold it.
  bool inFolder = false;
  /// "suite::test", the one test that this process runs: written as not
  /// finished before it starts.
  std::string onlyTest = {};
};

namespace detail {
struct JUnitImage;
}  // namespace detail

/// Collects the results and writes them as JUnit XML to `path`.
class JUnitOutputFormatter final : public OutputFormatter {
 public:
  /// Claims or clears `path` (see the file's comment). `programName` names
  /// the document's `testsuites`.
  explicit JUnitOutputFormatter(std::string path, const std::string& programName = {},
                                JUnitFileOptions options = {});
  JUnitOutputFormatter(const JUnitOutputFormatter&) = delete;
  JUnitOutputFormatter& operator=(const JUnitOutputFormatter&) = delete;
  ~JUnitOutputFormatter() override;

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
  /// The file it writes (in a folder, the name it claimed).
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  void emptyReport() const;
  void writeFile();
  void writeUnfinished();

  std::string path_;
  detail::JUnitImage* image_;
  JUnitFileOptions options_;
  int claim_ = -1;
  bool written_ = false;
  bool writeFailed_ = false;
};

}  // namespace unittest
