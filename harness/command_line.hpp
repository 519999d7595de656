// The command line of a test program.
//
// Every argument is a test filter. A program that accepts options (the
// ready-made main `options::harness_main`, the compatibility mains, or any
// program that calls `acceptOptions()` before `runProgram`) also takes
// arguments that start with "--" as options, and leaves every argument after
// a lone "--" to the program itself (`programArguments()`):
//
//   --help               what follows, on standard output
//   --list               the selected tests, "suite::test" a line, none run
//   --exclude=<filter>   leaves out the tests the filter selects (repeatable)
//   --tag=<tag>          only the tests with this tag (repeatable: any of them)
//   --exclude-tag=<tag>  leaves out the tests with this tag (repeatable)
//   --shuffle            registered suites and tests in random order
//   --seed=<number>      the order's seed (implies --shuffle)
//   --repeat=<count>     runs the registered suites <count> times
//   --summary            one line of counts at the end
//   --durations          each test's time, after its result line
//   --junit=<path>       the JUnit report, as ZUTTEST_JUNIT_XML says
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unittest {

struct CommandLine {
  std::vector<std::string_view> filters;
  std::vector<std::string_view> exclusions;
  std::vector<std::string_view> tags;              ///< --tag
  std::vector<std::string_view> excludedTags;      ///< --exclude-tag
  std::vector<std::string_view> programArguments;  ///< after a lone "--"
  bool help = false;
  bool list = false;
  bool shuffle = false;
  std::optional<std::uint64_t> seed;
  long repeat = 1;
  bool summary = false;
  bool durations = false;
  std::string junitPath;
  std::string error;  ///< what was wrong, for a line on standard error
};

/// Makes `runProgram` read options as well as filters; call it before.
void acceptOptions() noexcept;
[[nodiscard]] bool optionsAccepted() noexcept;

/// The arguments `argv[1]` to `argv[argc - 1]`: all filters, or, with
/// `options`, filters and options as above.
[[nodiscard]] CommandLine parseCommandLine(int argc, const char* const argv[], bool options);

/// Whether `argument` is one of the options above (or the lone "--"), for
/// a peer's main that takes options of its own.
[[nodiscard]] bool isHarnessOption(std::string_view argument);

/// The text of --help.
[[nodiscard]] std::string_view commandLineHelp() noexcept;

/// The arguments after a lone "--", for a program that accepts options.
[[nodiscard]] const std::vector<std::string_view>& programArguments();

}  // namespace unittest
