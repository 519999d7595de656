/*
 * Writes test events to a stdio file as suite headers, failure texts and result lines, in colour
 * or plain. A stack of open suites and a flag, whether the innermost header is the last one
 * printed, decide when a header is due. Starting or ending a suite clears the flag, and a test
 * start, failure or warning prints the header if it is still due. Only result lines pass the level
 * filter; headers and failure texts appear at every level.
 */
#include "harness/console.hpp"

#include <array>
#include <cstdio>

#include "harness/settings.hpp"
#include "harness/terminal.hpp"

namespace unittest {

namespace {

using terminal::ForegroundColor;

ForegroundColor statusColor(TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      return ForegroundColor::green;
    case TestStatus::FAILED:
      return ForegroundColor::red;
    case TestStatus::SKIPPED:
      return ForegroundColor::yellow;
  }
  return ForegroundColor::defaultColor;
}

/// Writes `head` bright in `color`, then `tail` plain, then a line break.
void writeStyledLine(std::FILE* output, ForegroundColor color, std::string_view head,
                     std::string_view tail) {
  terminal::setStyle(output, {terminal::Style::bright});
  terminal::setForegroundColor(output, color);
  terminal::write(output, head);
  terminal::resetAttributes(output);
  terminal::write(output, tail);
  terminal::resetAttributes(output);
  terminal::write(output, "\n");
}

// The colour setting outranks `noColor`, which counts only when no colour setting exists. A value
// other than "never" and "always" keeps the terminal check's answer, so "auto" colours a terminal
// and leaves redirected output plain.
bool colorSetting(const Settings& settings) {
  bool color = terminal::isatty(stdout);
  if (settings.color) {
    if (*settings.color == "never") color = false;
    if (*settings.color == "always") color = true;
  } else if (settings.noColor) {
    color = false;
  }
  return color;
}

// Matching is exact, case included: "PRINT_NONE" is found, while "print_none" matches no level and
// gives PRINT_ALL.
OutputLevel levelSetting(std::string_view text) noexcept {
  constexpr std::array levels{OutputLevel::PRINT_ALL, OutputLevel::PRINT_FAILURES,
                              OutputLevel::PRINT_NONE};
  for (OutputLevel level : levels) {
    if (text == outputLevelName(level)) return level;
  }
  return OutputLevel::PRINT_ALL;
}

}  // namespace

void ConsoleOutputFormatter::printHeader(const std::string& suiteName) {
  if (colorOutput_) {
    writeStyledLine(output_, ForegroundColor::blue, "\n[Suite] ", suiteName);
  } else {
    terminal::echoBinSafe(output_, {"\n[Suite] ", suiteName});
  }
}

// Callers may run this before any output, since it does nothing when the header is already the
// last one. The test for an empty stack also guards `back()`.
void ConsoleOutputFormatter::showSuite() {
  if (suiteShown_ || openSuites_.empty()) return;
  printHeader(openSuites_.back());
  suiteShown_ = true;
}

void ConsoleOutputFormatter::suiteStarted(const std::string& suiteName) {
  // The push must come first, because `showSuite` prints the innermost entry. Clearing the flag
  // makes the new header due even when the outer suite's was just printed.
  openSuites_.push_back(suiteName);
  suiteShown_ = false;
  if (!headersOfRunSuites_) showSuite();
  isInSuite_ = true;
}

void ConsoleOutputFormatter::testStarted(const std::string& /*testName*/) {
  showSuite();
  isInTest_ = true;
}

void ConsoleOutputFormatter::failureOccurred(const std::vector<std::string>& checkpoints,
                                             const std::string& stackTrace) {
  showSuite();
  if (!stackTrace.empty()) terminal::echoBinSafe(output_, {stackTrace});
  // The indent applies to the texts alone; the stack trace goes out first, unindented.
  const std::string_view prefix = isInSuite_ ? "    " : "";
  for (const std::string& text : checkpoints) terminal::echoBinSafe(output_, {prefix, text});
}

// Written as a failure's lines are, which its first line tells apart.
void ConsoleOutputFormatter::warningReported(const std::vector<std::string>& texts) {
  failureOccurred(texts, {});
}

void ConsoleOutputFormatter::testEnded(const TestResult& testResult) {
  isInTest_ = false;
  if (!printsResultOf(testResult.status)) return;
  const std::string_view prefix = testResult.suiteName.empty() ? "" : "  ";
  const std::string_view status = statusName(testResult.status);
  if (colorOutput_) {
    const std::string head = std::string(prefix) + "[" + std::string(status) + "] ";
    writeStyledLine(output_, statusColor(testResult.status), head, testResult.testName);
  } else {
    terminal::echoBinSafe(output_, {prefix, "[", status, "] ", testResult.testName});
  }
}

// When B ends inside A, A is innermost again with its header due, so A's next test prints "[Suite]
// A" a second time. An end without an open suite leaves the stack empty.
void ConsoleOutputFormatter::suiteEnded() {
  if (!openSuites_.empty()) openSuites_.pop_back();
  // Back in the suite around a nested one, whose header is no longer the last.
  suiteShown_ = false;
  isInSuite_ = !openSuites_.empty();
}

bool ConsoleOutputFormatter::printsResultOf(TestStatus status) const noexcept {
  switch (outputLevel_) {
    case OutputLevel::PRINT_ALL:
      return true;
    case OutputLevel::PRINT_FAILURES:
      return status == TestStatus::FAILED;
    case OutputLevel::PRINT_NONE:
      return false;
  }
  return false;
}

std::unique_ptr<ConsoleOutputFormatter> newConsoleOutputFormatter(OutputLevel outputLevel,
                                                                  bool colorOutput,
                                                                  std::FILE* output) {
  return std::make_unique<ConsoleOutputFormatter>(outputLevel, colorOutput, output);
}

std::unique_ptr<ConsoleOutputFormatter> consoleFormatterFor(const Settings& settings) {
  const bool color = colorSetting(settings);
  // Exact filters are what a process that runs one test of many is given.
  return std::make_unique<ConsoleOutputFormatter>(levelSetting(settings.outputLevel.value_or("")),
                                                  color, stdout, settings.exactFilters);
}

std::unique_ptr<ConsoleOutputFormatter> defaultConsoleFormatter() {
  return consoleFormatterFor(readSettings());
}

}  // namespace unittest
