// The opt-in end of a report: each test's time after its result line
// (--durations) and one line of counts when the run ends (--summary).
#pragma once

#include <chrono>
#include <memory>

#include "harness/reporter.hpp"

namespace unittest {

struct CommandLine;

/// Counts the tests and, with `durations`, writes each one's time on
/// standard output after the console's result line.
class RunSummaryReporter final : public OutputFormatter {
 public:
  explicit RunSummaryReporter(bool durations) : durations_(durations) {}
  void testStarted(const std::string& testName) override;
  void testEnded(const TestResult& testResult) override;

 private:
  bool durations_;
  std::chrono::steady_clock::time_point started_{};
};

/// The reporter when the command line asks for one, else null.
[[nodiscard]] std::unique_ptr<OutputFormatter> runSummaryFor(const CommandLine& line);

namespace detail {
/// Writes "<n> tests: <n> passed, <n> failed, <n> skipped" when --summary
/// asked for it; the program's end calls it before it flushes.
void writeRunSummary();
}  // namespace detail

}  // namespace unittest
