// The console reporter: a suite header, the failure texts and one result
// line per test on standard output, optionally coloured.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/reporter.hpp"

namespace unittest {

struct Settings;

/// Which result lines the console prints.
enum class OutputLevel : std::uint8_t { PRINT_ALL, PRINT_FAILURES, PRINT_NONE };

/// "PRINT_ALL", "PRINT_FAILURES" or "PRINT_NONE".
[[nodiscard]] constexpr std::string_view outputLevelName(OutputLevel level) noexcept {
  switch (level) {
    case OutputLevel::PRINT_ALL:
      return "PRINT_ALL";
    case OutputLevel::PRINT_FAILURES:
      return "PRINT_FAILURES";
    case OutputLevel::PRINT_NONE:
      return "PRINT_NONE";
  }
  return "";
}

/// The console report, on standard output unless another file is given:
/// an empty line and "[Suite] name", the failure texts behind four spaces,
/// and "  [STATUS] name" per test, the header and result lines optionally
/// styled. The file is not owned. With `headersOfRunSuites`, a suite's
/// header waits for its first test or failure and is left out when none
/// comes: the form for a process that runs one test of many. After a nested
/// suite, the header of the suite around it comes again before its next
/// test or failure, so that every result line stands under its own suite.
class ConsoleOutputFormatter final : public OutputFormatter {
 public:
  ConsoleOutputFormatter(OutputLevel outputLevel, bool colorOutput, std::FILE* output = stdout,
                         bool headersOfRunSuites = false) noexcept
      : colorOutput_(colorOutput),
        outputLevel_(outputLevel),
        output_(output),
        headersOfRunSuites_(headersOfRunSuites) {}

  void suiteStarted(const std::string& suiteName) override;
  void testStarted(const std::string& testName) override;
  void failureOccurred(const std::vector<std::string>& checkpoints,
                       const std::string& stackTrace) override;
  void warningReported(const std::vector<std::string>& texts) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;

 private:
  [[nodiscard]] bool printsResultOf(TestStatus status) const noexcept;
  void printHeader(const std::string& suiteName);
  /// The running suite's header, unless it is the last one printed.
  void showSuite();

  bool colorOutput_;
  OutputLevel outputLevel_;
  bool isInSuite_ = false;
  bool isInTest_ = false;
  std::FILE* output_;
  bool headersOfRunSuites_;
  std::vector<std::string> openSuites_;  ///< innermost last
  bool suiteShown_ = false;              ///< the innermost one's header is the last printed
};

/// A console reporter with the given settings, outside any suite and test.
[[nodiscard]] std::unique_ptr<ConsoleOutputFormatter> newConsoleOutputFormatter(
    OutputLevel outputLevel, bool colorOutput, std::FILE* output = stdout);

/// A console reporter configured by the level and colour settings and
/// whether standard output is a terminal.
[[nodiscard]] std::unique_ptr<ConsoleOutputFormatter> consoleFormatterFor(const Settings& settings);

/// A console reporter configured from `ZUTTEST_OUTPUT_LVL`, `ZUTTEST_COLOR`,
/// `ZUTTEST_NO_COLOR` and whether standard output is a terminal.
[[nodiscard]] std::unique_ptr<ConsoleOutputFormatter> defaultConsoleFormatter();

}  // namespace unittest
