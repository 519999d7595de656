// The command line: every argument a filter, unless the program takes
// options; then "--..." arguments are options and a lone "--" ends them.
#include "harness/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using unittest::CommandLine;
using unittest::parseCommandLine;

// Puts "program" in front as the program's own name, so the count handed to the parser is one more
// than the arguments a test lists. The vector is a copy, gone on return, but the tests pass string
// literals, so a view into their characters stays valid in the result.
CommandLine parsed(std::vector<const char*> arguments, bool options = true) {
  arguments.insert(arguments.begin(), "program");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options);
}

// Owning strings let a whole list be compared with an expected one in a single check. The iterator
// pair is needed because a string is built from a view only explicitly.
std::vector<std::string> texts(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

TEST(CommandLine, WithoutOptionsEveryArgumentIsAFilter) {
  // "--seed=x" would be a wrong number if options were on; here it passes as a filter, and "--"
  // separates nothing.
  const CommandLine line = parsed({"--help", "--", "some", "--seed=x"}, false);
  EXPECT_EQ(texts(line.filters), (std::vector<std::string>{"--help", "--", "some", "--seed=x"}));
  EXPECT_FALSE(line.help);
  EXPECT_TRUE(line.error.empty());
  EXPECT_TRUE(line.programArguments.empty());
}

TEST(CommandLine, OptionsAndFiltersMix) {
  // "-x" has a single dash and so stays a filter. Repeated options add up in the order given, and
  // "b" may be filter and exclusion at once.
  const CommandLine line = parsed({"a::*", "--list", "--exclude=a::slow", "-x", "--exclude=b",
                                   "--summary", "--durations", "--junit=out/", "--repeat=3", "b",
                                   "--tag=slow", "--exclude-tag=io", "--tag=db"});
  EXPECT_EQ(texts(line.filters), (std::vector<std::string>{"a::*", "-x", "b"}));
  EXPECT_EQ(texts(line.exclusions), (std::vector<std::string>{"a::slow", "b"}));
  EXPECT_EQ(texts(line.tags), (std::vector<std::string>{"slow", "db"}));
  EXPECT_EQ(texts(line.excludedTags), (std::vector<std::string>{"io"}));
  EXPECT_TRUE(line.list);
  EXPECT_TRUE(line.summary);
  EXPECT_TRUE(line.durations);
  EXPECT_EQ(line.junitPath, "out/");
  EXPECT_EQ(line.repeat, 3);
  EXPECT_FALSE(line.shuffle);
  EXPECT_TRUE(line.error.empty());
}

TEST(CommandLine, ALoneSeparatorLeavesTheRestToTheProgram) {
  // Only the first "--" separates; the second reaches the program like any other argument.
  const CommandLine line = parsed({"some", "--", "--help", "other", "--"});
  EXPECT_EQ(texts(line.filters), (std::vector<std::string>{"some"}));
  EXPECT_EQ(texts(line.programArguments), (std::vector<std::string>{"--help", "other", "--"}));
  EXPECT_FALSE(line.help);
}

TEST(CommandLine, ASeedShufflesAndIsKept) {
  // The largest 64-bit unsigned value, 2^64 - 1, must survive without overflow or rounding.
  const CommandLine line = parsed({"--seed=18446744073709551615"});
  EXPECT_TRUE(line.shuffle);
  ASSERT_TRUE(line.seed.has_value());
  EXPECT_EQ(*line.seed, 18446744073709551615U);
  EXPECT_TRUE(parsed({"--shuffle"}).shuffle);
  // Shuffling without a seed leaves it unset, so the two requests can be told apart.
  EXPECT_FALSE(parsed({"--shuffle"}).seed.has_value());
}

struct WrongCase {
  const char* argument;
  std::string_view error;
};

TEST(CommandLine, WrongOptionsSayWhatIsWrong) {
  // A value given to an option that takes none, or missing where one is needed, makes the option
  // unknown. A number must be digits to its end: empty, signed and "12x" all fail.
  const WrongCase cases[] = {
      {"--frobnicate", "unknown option --frobnicate (--help lists the options)"},
      {"--help=yes", "unknown option --help=yes (--help lists the options)"},
      {"--seed=", "the seed is no number: --seed="},
      {"--seed=-1", "the seed is no number: --seed=-1"},
      {"--seed=12x", "the seed is no number: --seed=12x"},
      {"--repeat=-2", "the count is no number: --repeat=-2"},
      {"--repeat=two", "the count is no number: --repeat=two"},
      {"--exclude", "unknown option --exclude (--help lists the options)"},
      {"--tag", "unknown option --tag (--help lists the options)"},
      {"--exclude-tag", "unknown option --exclude-tag (--help lists the options)"},
  };
  for (const WrongCase& wrong : cases) {
    EXPECT_EQ(parsed({wrong.argument}).error, wrong.error) << wrong.argument;
  }
  // The first wrong one is told.
  EXPECT_EQ(parsed({"--one", "--two"}).error, "unknown option --one (--help lists the options)");
}

TEST(CommandLine, HarnessOptionsAreToldFromAPeersOwn) {
  for (const char* option :
       {"--help", "--list", "--exclude=x", "--seed=1", "--repeat=2", "--summary", "--durations",
        "--junit=a.xml", "--shuffle", "--tag=a", "--exclude-tag=b", "--"})
    EXPECT_TRUE(unittest::isHarnessOption(option)) << option;
  // "--list-tests" begins with "--list", so matching by prefix alone would wrongly claim it.
  for (const char* option : {"--gtest_filter=x", "--no-skip", "--list-tests", "-l", "list", "--x"})
    EXPECT_FALSE(unittest::isHarnessOption(option)) << option;
}

}  // namespace
