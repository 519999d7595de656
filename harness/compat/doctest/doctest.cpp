// doctest's registration, messages and command line on the harness.
#include "doctest/doctest.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "harness/command_line.hpp"
#include "harness/compat/common/outcome.hpp"
#include "harness/compat/common/peer_options.hpp"
#include "harness/compat/common/registry.hpp"
#include "harness/compat/common/sections.hpp"
#include "harness/program.hpp"
#include "harness/run_state.hpp"
#include "runtime/trace.hpp"

namespace doctest {

namespace {

// What the command line and Context's setters ask for. An empty list of wanted names restricts
// nothing, and an empty excluded list removes nothing.
struct Options {
  std::vector<std::string> testCases;
  std::vector<std::string> testCasesExcluded;
  std::vector<std::string> suites;
  std::vector<std::string> suitesExcluded;
  bool list = false;
  unittest::compat::PeerRunOptions run;
  bool noSkip = false;
  bool exit = false;
  // An argv for the harness: program name, arguments, closing null. The pointers belong to the
  // caller's argv or to a literal.
  std::vector<char*> harnessArguments;
};

// Shared by all Context objects of the program, so filters set through one add to those of
// another.
Options options;

// Splits at commas and drops empty items: "a,,b" gives "a" and "b", and an empty text gives no
// items.
std::vector<std::string> commaList(std::string_view text) {
  std::vector<std::string> items;
  while (true) {
    const std::size_t comma = text.find(',');
    if (!text.substr(0, comma).empty()) items.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

// The cast to unsigned char matters, since std::tolower is undefined for negative values other
// than EOF.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

/// doctest's pattern: "*" any text, "?" one byte, case not significant.
bool wildcard(std::string_view name, std::string_view pattern) {
  // A used-up pattern matches only a used-up name, so the pattern must cover the whole name and
  // not just a part of it.
  if (pattern.empty()) return name.empty();
  // A star first tries to stand for nothing, then takes one byte and stays in the pattern. With
  // "Math" and "m*h", it takes "a" and "t" before "h" matches.
  if (pattern[0] == '*')
    return wildcard(name, pattern.substr(1)) ||
           (!name.empty() && wildcard(name.substr(1), pattern));
  return !name.empty() && (pattern[0] == '?' || lower(pattern[0]) == lower(name[0])) &&
         wildcard(name.substr(1), pattern.substr(1));
}

// False for an empty list, which is why selection() tests the wanted lists for emptiness before
// asking.
bool anyOf(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& pattern : patterns)
    if (wildcard(name, pattern)) return true;
  return false;
}

/// The option's name without doctest's prefixes, and its value.
void readOption(std::string_view argument) {
  // For "--dt-tc=Add*,Sub*" the dashes and "dt-" go, leaving the name "tc" and the value
  // "Add*,Sub*", which becomes two patterns.
  std::string_view name = argument;
  while (name.starts_with("-")) name.remove_prefix(1);
  if (name.starts_with("dt-")) name.remove_prefix(3);
  // The first equals sign splits, so a value may contain further ones.
  const std::size_t equals = name.find('=');
  const std::string_view value = equals == std::string_view::npos ? "" : name.substr(equals + 1);
  name = name.substr(0, equals);
  const auto is = [&](std::string_view shortName, std::string_view longName) {
    return name == shortName || name == longName;
  };
  // An option without a value counts as on; a value outside this list, such as "no" or "0", is
  // off.
  const bool on = value.empty() || value == "true" || value == "1" || value == "yes";
  if (is("tc", "test-case")) {
    for (auto& item : commaList(value)) options.testCases.push_back(item);
  } else if (is("tce", "test-case-exclude")) {
    for (auto& item : commaList(value)) options.testCasesExcluded.push_back(item);
  } else if (is("ts", "test-suite")) {
    for (auto& item : commaList(value)) options.suites.push_back(item);
  } else if (is("tse", "test-suite-exclude")) {
    for (auto& item : commaList(value)) options.suitesExcluded.push_back(item);
  } else if (is("ltc", "list-test-cases")) {
    options.list = true;
  } else if (is("r", "reporters")) {
    options.run.reporter = std::string(value);
  } else if (is("o", "out")) {
    options.run.out = std::string(value);
  } else if (is("ns", "no-skip")) {
    options.noSkip = on;
  } else if (is("ob", "order-by")) {
    options.run.shuffle = value == "rand";
  } else if (is("rs", "rand-seed")) {
    // The copy into a string gives strtoull the terminating null that a string_view does not
    // promise. Text without a leading number yields 0.
    options.run.seed = std::strtoull(std::string(value).c_str(), nullptr, 10);
  } else if (is("aa", "abort-after")) {
    options.run.abort = std::atoi(std::string(value).c_str()) == 1;
  } else if (is("d", "duration")) {
    options.run.durations = on;
  } else if (is("e", "exit")) {
    options.exit = on;
  }
  // doctest's other options concern its own report.
}

void readCommandLine(int argc, const char* const* argv) {
  // With this variable set, the arguments all go to the harness and none is read as a doctest
  // option.
  const bool harnessFilters = std::getenv("ZUTTEST_EXACT_FILTERS") != nullptr;
  // assign replaces the earlier contents, so a second run() does not pile up arguments. The
  // literal stands in when there is no argv[0].
  options.harnessArguments.assign(1, const_cast<char*>(argc > 0 ? argv[0] : "doctest"));
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool harnessOption = unittest::isHarnessOption(argument);
    if (!harnessFilters && argument.starts_with("-") && !harnessOption) {
      readOption(argument);
    } else if (harnessOption || harnessFilters) {
      options.harnessArguments.push_back(const_cast<char*>(argv[i]));
    }
    // Other arguments are the program's own, as doctest leaves them.
  }
  // Closes the list as argv is closed; run() leaves this entry out of the count it passes.
  options.harnessArguments.push_back(nullptr);
}

// The predicate captures nothing and reads `options` when it is called. Exclusion wins: a test
// matching both "tc" and "tce" patterns is not selected. Hidden tests keep the default of
// PeerSelection.
unittest::compat::PeerSelection selection() {
  unittest::compat::PeerSelection chosen;
  chosen.selects = [](const unittest::compat::RegisteredTest& test) {
    if (!options.testCases.empty() && !anyOf(options.testCases, test.name)) return false;
    if (anyOf(options.testCasesExcluded, test.name)) return false;
    if (!options.suites.empty() && !anyOf(options.suites, test.suite)) return false;
    return !anyOf(options.suitesExcluded, test.suite);
  };
  return chosen;
}

/// doctest's listing, as its own discovery reads it: the names of the
/// selected tests that are not skipped, between rules.
std::string listing() {
  const std::string rule(79, '=');
  std::string text = "[doctest] listing all test case names\n" + rule + "\n";
  std::size_t count = 0;
  for (const auto& suite : unittest::compat::selectedSuites(selection())) {
    for (const auto* test : suite.tests) {
      // Skipped tests are neither printed nor counted unless no-skip is on, so the number matches
      // the names above it.
      if (test->skipped && !options.noSkip) continue;
      ++count;
      text += test->name + "\n";
    }
  }
  return text + rule +
         "\n[doctest] unskipped test cases passing the current filters: " + std::to_string(count) +
         "\n";
}

// Returns a reference so that setFileSuite can write the pointer that registerTest reads.
const char*& fileSuite() {
  static const char* suite = nullptr;
  return suite;
}

}  // namespace

// Only remembers the arguments; run() parses them, so argv must stay valid until then.
void Context::applyCommandLine(int argc, const char* const* argv) {
  argc_ = argc;
  argv_ = argv;
}

// Takes effect at once, before run() reads the command line. Name lists therefore gather both
// sources, while for single values the command line has the last word.
void Context::setOption(const char* option, const char* value) {
  readOption(std::string("--") + option + "=" + value);
}

void Context::addFilter(const char* filter, const char* value) {
  setOption(filter, value);
}

// Empties the four name lists; other options, such as the seed or no-skip, stay.
void Context::clearFilters() {
  options.testCases.clear();
  options.testCasesExcluded.clear();
  options.suites.clear();
  options.suitesExcluded.clear();
}

int Context::run() {
  unittest::acceptOptions();
  readCommandLine(argc_, argv_);
  // Set before either way of returning, so shouldExit() is right after a listing as well as after
  // a run.
  exit_ = options.exit || options.list;
  if (options.list) return unittest::compat::writeListing(listing());
  return unittest::runProgram(static_cast<int>(options.harnessArguments.size() - 1),
                              options.harnessArguments.data(), [] {
                                unittest::compat::applyPeerOptions(options.run);
                                for (auto& test : unittest::compat::registeredTests()) {
                                  // --no-skip runs what doctest::skip() left out.
                                  if (options.noSkip) test.skipped = false;
                                }
                                // Comes last, after the peer's options are applied and the skip
                                // marks are removed from the registered tests themselves.
                                unittest::compat::runRegisteredTests(selection());
                              });
}

namespace detail {

// Keeps the pointer, not a copy of the text. The result lets a static variable's initializer make
// the call.
const char* setFileSuite(const char* name) {
  fileSuite() = name;
  return name;
}

// The suite is chosen from the most specific source: the test's own decorator, then the enclosing
// TEST_SUITE, then TEST_SUITE_BEGIN, else the empty name.
bool registerTest(TestCaseData data, const char* suite, const char* file, unsigned line,
                  void (*body)()) {
  unittest::compat::RegisteredTest test;
  const char* chosen =
      data.suite != nullptr ? data.suite : (suite != nullptr ? suite : fileSuite());
  test.suite = chosen != nullptr ? chosen : "";
  test.name = data.name;
  test.file = file;
  test.line = line;
  test.skipped = data.skip;
  test.expected = data.expected;
  const int expectedFailures = data.expectedFailures;
  test.body = [body, expectedFailures] {
    // A negative number, the default, asks for no exact count; 0 is a real expectation of no
    // failures.
    if (expectedFailures < 0) {
      unittest::compat::runSections(body);
      return;
    }
    // A test that must fail exactly so often.
    long failures = 0;
    {
      // This scope must close before the comparison below, or the mismatch would itself be counted
      // instead of reported.
      const unittest::compat::FailureCount counted;
      unittest::compat::runSections(body);
      failures = counted.count();
    }
    if (failures != expectedFailures)
      unittest::compat::fail(
          {"The test failed " + std::to_string(failures) + " times, but it is expected to fail " +
           std::to_string(expectedFailures) + " times"},
          false);
  };
  return unittest::compat::registerTest(std::move(test));
}

// Level 0 shows a warning, 1 records a failure, and 2 also ends the run.
void message(const runtime::SourceLocation& where, const std::string& text, int level) {
  if (level == 0) {
    unittest::compat::warn({unittest::compat::positionOf(where) + ": Message: " + text});
    return;
  }
  unittest::compat::fail({unittest::compat::positionOf(where) + ": Failed: " + text}, level == 2);
}

void throwFailure(const runtime::SourceLocation& where, const char* expression, const char* what,
                  const std::string& thrown, int level) {
  // A WARN_THROWS kind of check that does not hold leaves no output.
  if (level == 0) return;
  unittest::compat::fail(
      {unittest::compat::positionOf(where) + ": Check failed: " + expression + " " + what,
       std::string(expression) + " threw " + thrown},
      level == 2);
}

std::string currentWhat() {
  return unittest::compat::currentExceptionText();
}

// Call it from a catch block: it rethrows the current exception to read its text. The comparison
// is exact, and an exception that is no std::exception, string or C string never matches.
bool messageIs(const std::string& expected) {
  try {
    throw;
  } catch (const std::exception& exception) {
    return expected == exception.what();
  } catch (const std::string& text) {
    return expected == text;
  } catch (const char* text) {
    return expected == text;
  } catch (...) {
    return false;
  }
}

}  // namespace detail

}  // namespace doctest
