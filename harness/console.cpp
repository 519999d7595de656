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
void writeStyledLine(ForegroundColor color, std::string_view head, std::string_view tail) {
  terminal::setStyle(stdout, {terminal::Style::bright});
  terminal::setForegroundColor(stdout, color);
  terminal::write(stdout, head);
  terminal::resetAttributes(stdout);
  terminal::write(stdout, tail);
  terminal::resetAttributes(stdout);
  terminal::write(stdout, "\n");
}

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

OutputLevel levelSetting(std::string_view text) noexcept {
  constexpr std::array levels{OutputLevel::PRINT_ALL, OutputLevel::PRINT_FAILURES,
                              OutputLevel::PRINT_NONE};
  for (OutputLevel level : levels) {
    if (text == outputLevelName(level)) return level;
  }
  return OutputLevel::PRINT_ALL;
}

}  // namespace

void ConsoleOutputFormatter::suiteStarted(const std::string& suiteName) {
  if (colorOutput_) {
    writeStyledLine(ForegroundColor::blue, "\n[Suite] ", suiteName);
  } else {
    terminal::echoBinSafe({"\n[Suite] ", suiteName});
  }
  isInSuite_ = true;
}

void ConsoleOutputFormatter::testStarted(const std::string& /*testName*/) {
  isInTest_ = true;
}

void ConsoleOutputFormatter::failureOccurred(const std::vector<std::string>& checkpoints,
                                             const std::string& stackTrace) {
  if (!stackTrace.empty()) terminal::echoBinSafe({stackTrace});
  const std::string_view prefix = isInSuite_ ? "    " : "";
  for (const std::string& text : checkpoints) terminal::echoBinSafe({prefix, text});
}

void ConsoleOutputFormatter::testEnded(const TestResult& testResult) {
  isInTest_ = false;
  if (!printsResultOf(testResult.status)) return;
  const std::string_view prefix = testResult.suiteName.empty() ? "" : "  ";
  const std::string_view status = statusName(testResult.status);
  if (colorOutput_) {
    const std::string head = std::string(prefix) + "[" + std::string(status) + "] ";
    writeStyledLine(statusColor(testResult.status), head, testResult.testName);
  } else {
    terminal::echoBinSafe({prefix, "[", status, "] ", testResult.testName});
  }
}

void ConsoleOutputFormatter::suiteEnded() {
  isInSuite_ = false;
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
                                                                  bool colorOutput) {
  return std::make_unique<ConsoleOutputFormatter>(outputLevel, colorOutput);
}

std::unique_ptr<ConsoleOutputFormatter> consoleFormatterFor(const Settings& settings) {
  const bool color = colorSetting(settings);
  return newConsoleOutputFormatter(levelSetting(settings.outputLevel.value_or("")), color);
}

std::unique_ptr<ConsoleOutputFormatter> defaultConsoleFormatter() {
  return consoleFormatterFor(readSettings());
}

}  // namespace unittest
