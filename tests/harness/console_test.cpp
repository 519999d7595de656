// The console reporter's lines, written to a file of the test's own: one
// row per branch of its five operations.
#include "harness/console.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using unittest::ConsoleOutputFormatter;
using unittest::OutputLevel;
using unittest::TestStatus;

/// What the reporter writes to its file while `drive` calls it.
std::string written(OutputLevel level, bool color,
                    const std::function<void(ConsoleOutputFormatter&)>& drive) {
  // tmpfile opens an empty binary file that is deleted on close, so no row sees bytes left by
  // another.
  std::FILE* file = std::tmpfile();
  ConsoleOutputFormatter formatter(level, color, file);
  drive(formatter);
  std::fflush(file);
  // Writing began at offset zero, so the position after the last write is the byte count: "[OK]
  // t\n" gives 7.
  std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
  // Switching one stream from writing to reading needs a flush or a reposition between; this also
  // moves the read to the first byte.
  std::rewind(file);
  // Cut to the count really read, so a short read shows as missing text, not as trailing zero
  // bytes.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// Sends one test through the whole call order. The expected texts hold only the header and at most
// one result line, so testStarted and suiteEnded must write nothing.
void inSuite(ConsoleOutputFormatter& f, TestStatus status) {
  f.suiteStarted("s");
  f.testStarted("t");
  f.testEnded({"s", "t", status});
  f.suiteEnded();
}

struct Row {
  const char* name;
  OutputLevel level;
  bool color;
  std::function<void(ConsoleOutputFormatter&)> drive;
  std::string expected;
};

// The level filters result lines only: the rows expect the suite header and failure texts even at
// PRINT_NONE.
constexpr auto all = OutputLevel::PRINT_ALL;
constexpr auto failures = OutputLevel::PRINT_FAILURES;
constexpr auto none = OutputLevel::PRINT_NONE;

TEST(ConsoleOutputFormatter, WritesItsLines) {
  const Row rows[] = {
      {"plain header and OK line", all, false, [](auto& f) { inSuite(f, TestStatus::OK); },
       "\n[Suite] s\n  [OK] t\n"},
      {"plain SKIPPED line", all, false, [](auto& f) { inSuite(f, TestStatus::SKIPPED); },
       "\n[Suite] s\n  [SKIPPED] t\n"},
      {"coloured header and OK line", all, true, [](auto& f) { inSuite(f, TestStatus::OK); },
       "\x1b[1m\x1b[34m\n[Suite] \x1b[0ms\x1b[0m\n\x1b[1m\x1b[32m  [OK] \x1b[0mt\x1b[0m\n"},
      {"coloured FAILED line", all, true,
       [](auto& f) {
         // No suiteStarted comes first, yet two spaces of indent are expected: a result line takes
         // its indent from the suite name in the result.
         f.testEnded({"s", "t", TestStatus::FAILED});
       },
       "\x1b[1m\x1b[31m  [FAILED] \x1b[0mt\x1b[0m\n"},
      {"coloured SKIPPED line", all, true,
       [](auto& f) {
         f.testEnded({"s", "t", TestStatus::SKIPPED});
       },
       "\x1b[1m\x1b[33m  [SKIPPED] \x1b[0mt\x1b[0m\n"},
      {"no suite: no indent", all, false,
       [](auto& f) {
         // An empty suite name drops the indent.
         f.testEnded({"", "t", TestStatus::OK});
       },
       "[OK] t\n"},
      {"empty test name", all, false,
       [](auto& f) {
         f.testEnded({"s", "", TestStatus::OK});
       },
       "  [OK] \n"},
      {"failures only: OK hidden", failures, false, [](auto& f) { inSuite(f, TestStatus::OK); },
       "\n[Suite] s\n"},
      {"failures only: SKIPPED hidden", failures, false,
       [](auto& f) { inSuite(f, TestStatus::SKIPPED); }, "\n[Suite] s\n"},
      {"failures only: FAILED shown", failures, false,
       [](auto& f) { inSuite(f, TestStatus::FAILED); }, "\n[Suite] s\n  [FAILED] t\n"},
      {"none: no result line", none, false, [](auto& f) { inSuite(f, TestStatus::FAILED); },
       "\n[Suite] s\n"},
      {"failure texts in a suite", all, false,
       [](auto& f) {
         f.suiteStarted("s");
         // Failure texts carry no suite name, so their four-space indent has to come from the
         // earlier suiteStarted.
         f.failureOccurred({"one", "two"}, "");
       },
       "\n[Suite] s\n    one\n    two\n"},
      {"failure texts outside a suite", none, false,
       [](auto& f) { f.failureOccurred({"one"}, ""); }, "one\n"},
      {"after the suite ended: no indent", all, false,
       [](auto& f) {
         f.suiteStarted("s");
         // Ending the suite must clear that state, or "one" would still be indented.
         f.suiteEnded();
         f.failureOccurred({"one"}, "");
       },
       "\n[Suite] s\none\n"},
      {"trace first, then an empty line", all, true,
       [](auto& f) { f.failureOccurred({"Unhandled exception:  [E]"}, "a.cpp(1) f\n"); },
       "a.cpp(1) f\n\nUnhandled exception:  [E]\n"},
  };
  for (const Row& row : rows) {
    // The row name identifies the failing case, and EXPECT_EQ lets the remaining rows run.
    EXPECT_EQ(written(row.level, row.color, row.drive), row.expected) << "row: " << row.name;
  }
}

}  // namespace
