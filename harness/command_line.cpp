/*
 * Turns the program's arguments into a CommandLine. Each argument that starts with "--" is tried
 * first as a bare flag, then as a "--name=value" option, and anything else becomes a filter.
 * Faults in the input are not thrown: they end up as text in the result's error field, and parsing
 * goes on. A separate process-wide switch records whether options are accepted; the parser does
 * not read it but takes that choice as a parameter.
 */
#include "harness/command_line.hpp"

#include <charconv>

namespace unittest {

namespace {

// Starts false and is only ever set, so once options are accepted they stay so for the rest of the
// process.
bool accepting = false;

template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: from_chars stops at the first character that does not fit,
  // so "12x" leaves end short of the text's end, and an overflowing value sets error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

/// The value of "--name=value" when `argument` is that option.
std::optional<std::string_view> valueOf(std::string_view argument, std::string_view name) {
  // The size test keeps the index in bounds. Requiring '=' right after the name tells
  // "--exclude-tag=x" from "--exclude", while "--seed=" matches with an empty value.
  if (!argument.starts_with(name) || argument.size() <= name.size() || argument[name.size()] != '=')
    return std::nullopt;
  return argument.substr(name.size() + 1);
}

bool readFlag(CommandLine& line, std::string_view argument) {
  struct Flag {
    std::string_view name;
    bool CommandLine::*field;
  };
  static constexpr Flag flags[] = {{"--help", &CommandLine::help},
                                   {"--list", &CommandLine::list},
                                   {"--shuffle", &CommandLine::shuffle},
                                   {"--summary", &CommandLine::summary},
                                   {"--durations", &CommandLine::durations}};
  for (const Flag& flag : flags) {
    if (argument != flag.name) continue;
    line.*flag.field = true;
    return true;
  }
  return false;
}

bool readValued(CommandLine& line, std::string_view argument) {
  if (const auto filter = valueOf(argument, "--exclude")) {
    line.exclusions.push_back(*filter);
  } else if (const auto tag = valueOf(argument, "--tag")) {
    line.tags.push_back(*tag);
  } else if (const auto excludedTag = valueOf(argument, "--exclude-tag")) {
    line.excludedTags.push_back(*excludedTag);
  } else if (const auto path = valueOf(argument, "--junit")) {
    line.junitPath = *path;
  } else if (const auto seed = valueOf(argument, "--seed")) {
    line.seed = number<std::uint64_t>(*seed);
    line.shuffle = true;
    if (!line.seed) line.error = "the seed is no number: " + std::string(argument);
  } else if (const auto repeat = valueOf(argument, "--repeat")) {
    // Unparsable text becomes -1, so one test rejects both "--repeat=x" and "--repeat=-3"; 0
    // passes.
    line.repeat = number<long>(*repeat).value_or(-1);
    if (line.repeat < 0) line.error = "the count is no number: " + std::string(argument);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void acceptOptions() noexcept {
  accepting = true;
}

bool optionsAccepted() noexcept {
  return accepting;
}

CommandLine parseCommandLine(int argc, const char* const argv[], bool options) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Without options even "--" and "--list" are filters; with them, a single dash as in "-x"
    // still makes one.
    if (!options || !argument.starts_with("--")) {
      line.filters.push_back(argument);
    } else if (argument == "--") {
      line.programArguments.assign(argv + i + 1, argv + argc);
      // The error test comes last, so options after a fault still take effect, and an unknown
      // option never replaces an earlier error.
      break;
    } else if (!readFlag(line, argument) && !readValued(line, argument) && line.error.empty()) {
      line.error = "unknown option " + std::string(argument) + " (--help lists the options)";
    }
  }
  return line;
}

// Parses into a scratch CommandLine that is dropped. A known option with a bad value, such as
// "--seed=x", still counts, because readValued answers true for it.
bool isHarnessOption(std::string_view argument) {
  if (argument == "--") return true;
  CommandLine line;
  return argument.starts_with("--") && (readFlag(line, argument) || readValued(line, argument));
}

std::string_view commandLineHelp() noexcept {
  return "Usage: <program> [option...] [filter...] [-- program arguments]\n"
         "\n"
         "A filter selects tests: \"suite::test\", or a test name alone; one \"*\" in a\n"
         "pattern stands for any text. With no filter every test runs.\n"
         "\n"
         "  --help               this text\n"
         "  --list               lists the selected tests, \"suite::test\" a line\n"
         "  --exclude=<filter>   leaves out the tests the filter selects\n"
         "  --tag=<tag>          selects only the tests with this tag (or another given)\n"
         "  --exclude-tag=<tag>  leaves out the tests with this tag\n"
         "  --shuffle            runs registered suites and tests in random order\n"
         "  --seed=<number>      the seed of that order (implies --shuffle)\n"
         "  --repeat=<count>     runs the registered suites <count> times\n"
         "  --summary            ends the report with a line of counts\n"
         "  --durations          writes each test's time after its result line\n"
         "  --junit=<path>       writes a JUnit report (a path ending in / is a folder)\n"
         "  --                   the arguments after it are the program's own\n"
         "\n"
         "Environment: ZUTTEST_OUTPUT_LVL, ZUTTEST_COLOR, ZUTTEST_NO_COLOR,\n"
         "ZUTTEST_ABORT_ON_ERROR, ZUTTEST_JUNIT_XML, ZUTTEST_LIST_TESTS.\n";
}

}  // namespace unittest
