/*
 * Tallies ended tests by status in one process-wide record, which the reporter fills and
 * `writeRunSummary` reads without needing the reporter object. `runSummaryFor` has to come first,
 * since it decides whether the closing line is wanted.
 */
#include "harness/run_summary.hpp"

#include <cstdio>
#include <string>

#include "harness/command_line.hpp"

namespace unittest {

namespace {

struct Counts {
  bool wanted = false;
  long passed = 0;
  long failed = 0;
  long skipped = 0;
};
Counts counts;

void writeLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void RunSummaryReporter::testStarted(const std::string& /*testName*/) {
  // A steady clock never goes back, so a change of the system time cannot distort the duration.
  started_ = std::chrono::steady_clock::now();
}

void RunSummaryReporter::testEnded(const TestResult& testResult) {
  switch (testResult.status) {
    case TestStatus::OK:
      ++counts.passed;
      break;
    case TestStatus::FAILED:
      ++counts.failed;
      break;
    case TestStatus::SKIPPED:
      ++counts.skipped;
      break;
  }
  // The tally above is kept either way, so `--summary` works without `--durations`.
  if (!durations_) return;
  const std::chrono::duration<double, std::milli> took =
      std::chrono::steady_clock::now() - started_;
  char text[64];
  std::snprintf(text, sizeof text, "    time: %.3f ms\n", took.count());
  writeLine(text);
}

std::unique_ptr<OutputFormatter> runSummaryFor(const CommandLine& line) {
  if (!line.summary && !line.durations) return nullptr;
  counts.wanted = line.summary;
  return std::make_unique<RunSummaryReporter>(line.durations);
}

namespace detail {

void writeRunSummary() {
  if (!counts.wanted) return;
  const long total = counts.passed + counts.failed + counts.skipped;
  // One passed test gives "1 test: 1 passed, 0 failed, 0 skipped"; zero tests take the plural.
  writeLine(std::to_string(total) + (total == 1 ? " test: " : " tests: ") +
            std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) +
            " failed, " + std::to_string(counts.skipped) + " skipped\n");
}

}  // namespace detail

}  // namespace unittest
