// GoogleTest's classes and its command line on the harness.
#include "gtest/gtest.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "harness/command_line.hpp"
#include "harness/compat/common/outcome.hpp"
#include "harness/compat/common/sections.hpp"
#include "harness/failure.hpp"
#include "harness/program.hpp"
#include "harness/run_state.hpp"

namespace testing {

namespace {

/// What GoogleTest's options asked for.
struct Flags {
  std::string filter = "*";
  bool list = false;
  bool alsoRunDisabled = false;
  std::string output;
  long repeat = 1;
  bool shuffle = false;
  std::optional<std::uint64_t> seed;
  bool failFast = false;
};

/// Built on first use: a flag's text may throw, and nothing may before main.
Flags& theFlags() {
  static Flags flags;
  return flags;
}
int keptCount = 0;
// Points into the argv array given to InitGoogleTest rather than at a copy, so that array must
// still be alive when runAll reads it. It stays null when InitGoogleTest was not called with
// arguments.
char** keptArguments = nullptr;
// Set by Test::Run when a step ends in a skip. Being thread-local, it reads false on a thread the
// test itself has started.
thread_local bool skippedNow = false;

// Owns the environments. The list is built on first use, so an environment may be added before
// main.
std::vector<std::unique_ptr<Environment>>& environments() {
  static std::vector<std::unique_ptr<Environment>> all;
  return all;
}

/// GoogleTest's pattern: "*" any text, "?" one byte.
bool wildcard(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  // The star first stands for no text, then takes one byte and stays in the pattern to try again.
  // With "a*c" and "abc", the star gives up on matching "c" against "bc", takes the "b" and then
  // matches.
  if (pattern[0] == '*')
    return wildcard(name, pattern.substr(1)) ||
           (!name.empty() && wildcard(name.substr(1), pattern));
  return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
         wildcard(name.substr(1), pattern.substr(1));
}

// True as soon as one pattern of the list matches. Without a colon left, substr takes the whole
// remainder as the last pattern; an empty pattern matches just an empty name.
bool anyPattern(std::string_view name, std::string_view patterns) {
  while (true) {
    const std::size_t colon = patterns.find(':');
    if (wildcard(name, patterns.substr(0, colon))) return true;
    if (colon == std::string_view::npos) return false;
    patterns.remove_prefix(colon + 1);
  }
}

/// "positive[-negative]", each a ":"-separated list of patterns.
bool filterSelects(std::string_view fullName, std::string_view filter) {
  const std::size_t dash = filter.find('-');
  std::string_view positive = filter.substr(0, dash);
  // A filter of exclusions alone, such as "-Foo.Slow", starts from everything. "Foo.*-Foo.Slow"
  // takes Foo.Fast, but drops Foo.Slow because the negative list matches it too.
  if (positive.empty()) positive = "*";
  if (!anyPattern(fullName, positive)) return false;
  return dash == std::string_view::npos || !anyPattern(fullName, filter.substr(dash + 1));
}

// Tells three cases apart: no value when the argument is another option, an empty view for the
// bare option, and the text after "=" otherwise. The prefix must be followed by "=" or the end, so
// a longer option name is not mistaken for a shorter one. The result views the argument's own
// bytes, not the local prefix.
std::optional<std::string_view> flagValue(std::string_view argument, std::string_view name) {
  const std::string prefix = "--gtest_" + std::string(name);
  if (argument == prefix) return std::string_view();
  if (argument.starts_with(prefix + "=")) return argument.substr(prefix.size() + 1);
  return std::nullopt;
}

// The optional must hold a value. A bare option counts as yes, and so does any text but "0",
// "false" and "f".
bool yes(std::optional<std::string_view> value) {
  return value->empty() || (*value != "0" && *value != "false" && *value != "f");
}

void readFlag(std::string_view argument) {
  if (const auto value = flagValue(argument, "filter")) {
    theFlags().filter = std::string(*value);
  } else if (const auto list = flagValue(argument, "list_tests")) {
    theFlags().list = yes(list);
  } else if (const auto disabled = flagValue(argument, "also_run_disabled_tests")) {
    theFlags().alsoRunDisabled = yes(disabled);
  } else if (const auto output = flagValue(argument, "output")) {
    // "xml" alone is GoogleTest's default file.
    if (output->starts_with("xml")) {
      // Skips the four bytes of "xml:", so "xml:out.xml" gives "out.xml", while "xml" and "xml:"
      // both fall back to the default name. Other formats leave the output unset.
      theFlags().output = output->size() > 4 ? std::string(output->substr(4)) : "test_detail.xml";
    }
  } else if (const auto repeat = flagValue(argument, "repeat")) {
    // atol gives 0 for text that is no number, so such text, zero and negative counts all become
    // one run.
    theFlags().repeat = std::max(1L, std::atol(std::string(*repeat).c_str()));
  } else if (const auto shuffle = flagValue(argument, "shuffle")) {
    theFlags().shuffle = yes(shuffle);
  } else if (const auto seed = flagValue(argument, "random_seed")) {
    const long value = std::atol(std::string(*seed).c_str());
    // Zero leaves the seed unset, which applyFlags takes as no seed having been asked for.
    if (value != 0) theFlags().seed = static_cast<std::uint64_t>(value);
  } else if (const auto failFast = flagValue(argument, "fail_fast")) {
    theFlags().failFast = yes(failFast);
  }
  // GoogleTest's other options (colour, timing, brief) concern its own
  // report; the harness's report has settings of its own.
}

/// The harness's settings from GoogleTest's options; called once the
/// harness has read its own.
void applyFlags() {
  unittest::Settings& settings = unittest::runState.settings;
  if (!theFlags().output.empty()) settings.junitPath = theFlags().output;
  // Settings are overwritten only where an option asked for something: the default of 1 must not
  // undo a repeat count the harness has read for itself.
  if (theFlags().repeat > 1) settings.commandLine.repeat = theFlags().repeat;
  // A seed on its own turns shuffling on as well, since applyFlags treats either option as a
  // request for a shuffled order.
  if (theFlags().shuffle || theFlags().seed) {
    settings.commandLine.shuffle = true;
    if (theFlags().seed) settings.commandLine.seed = theFlags().seed;
  }
  settings.abortOnError = settings.abortOnError || theFlags().failFast;
}

unittest::compat::PeerSelection selection() {
  unittest::compat::PeerSelection chosen;
  chosen.runsHidden = theFlags().alsoRunDisabled;
  // The filter sees the full name, "Suite.Test". It is read from the flags when the predicate
  // runs, so nothing is captured that could dangle.
  chosen.selects = [](const unittest::compat::RegisteredTest& test) {
    return filterSelects(test.suite + "." + test.name, theFlags().filter);
  };
  return chosen;
}

/// GoogleTest's listing: each suite's name and a ".", then its tests
/// indented by two, disabled ones too, as GoogleTest's own discovery reads it.
std::string listing() {
  unittest::compat::PeerSelection chosen = selection();
  // Overrides what selection() took from the flags, so disabled tests are listed without
  // also_run_disabled_tests; the name filter still applies.
  chosen.runsHidden = true;
  std::string text;
  for (const auto& suite : unittest::compat::selectedSuites(chosen)) {
    text += suite.name + ".\n";
    for (const auto* test : suite.tests) text += "  " + test->name + "\n";
  }
  return text;
}

}  // namespace

bool Test::HasFailure() {
  return unittest::compat::runningTestFailed();
}

bool Test::HasFatalFailure() {
  return unittest::compat::fatalFailureSeen();
}

bool Test::IsSkipped() {
  return skippedNow;
}

void Test::Run() {
  // Holds the first EndTest thrown by a step. It is thrown again only after the tear-down, so that
  // the caller still learns how the test ended.
  std::optional<unittest::detail::EndTest> ended;
  // Each step in turn; what ends one is kept, and the tear-down runs anyway.
  const auto step = [&](auto&& run, std::string_view name) {
    try {
      run();
      return true;
    } catch (const unittest::detail::EndTest& end) {
      if (!ended) ended = end;
      // A skip in a later step counts too, although the first EndTest is the one kept.
      skippedNow = skippedNow || end.skipped;
    } catch (...) {
      // Any other exception becomes a recorded failure here and goes no further, so the later
      // steps can still run. This handler must come after the one for EndTest, or it would swallow
      // that as well.
      unittest::compat::failWithCurrentException(name);
    }
    return false;
  };
  // Cleared before SetUp, not after the test, so that a skip is still visible to IsSkipped during
  // TearDown and does not leak into the next test on this thread.
  skippedNow = false;
  // The body runs only if SetUp came back normally and no fatal failure was seen. The second check
  // covers a fatal failure that was recorded without an exception leaving SetUp.
  if (step([&] { SetUp(); }, "SetUp()") && !HasFatalFailure()) step([&] { TestBody(); }, "");
  step([&] { TearDown(); }, "TearDown()");
  if (ended) throw *ended;
}

UnitTest* UnitTest::GetInstance() {
  static UnitTest instance;
  return &instance;
}

// Refills one shared object on each call and returns its address, so a pointer kept from an
// earlier test shows the newer test's names after the next call. Null means that no test name is
// current.
const TestInfo* UnitTest::current_test_info() const {
  current_.name_ = unittest::compat::runningTestName();
  current_.suite_ = unittest::compat::runningSuiteName();
  return current_.name_.empty() ? nullptr : &current_;
}

// Takes ownership: the caller may go on using the returned pointer but must not delete it.
Environment* AddGlobalTestEnvironment(Environment* environment) {
  environments().emplace_back(environment);
  return environment;
}

void InitGoogleTest(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--gtest_")) {
      readFlag(argument);
    } else {
      // Compacts the array in place. The write index never passes the read index, so no unread
      // argument is lost: {"prog", "--gtest_shuffle", "x"} becomes {"prog", "x"} with a count of
      // 2. Unknown "--gtest_" options are removed too.
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  *argc = kept;
  keptCount = kept;
  keptArguments = argv;
}

// Leaves the kept arguments as they are; if none were stored, runAll supplies a program name of
// its own.
void InitGoogleTest() {}

// Takes a status in the form wait gives. The exit code has meaning only after a normal exit, hence
// the order of the two tests.
bool ExitedWithCode::operator()(int status) const {
  return WIFEXITED(status) && WEXITSTATUS(status) == code_;
}

bool KilledBySignal::operator()(int status) const {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_;
}

namespace internal {

// The prefix counts on the suite or on the test, and only at the very start of either name.
bool disabledName(const char* suite, const char* name) {
  return std::string_view(suite).starts_with("DISABLED_") ||
         std::string_view(name).starts_with("DISABLED_");
}

void registerFixtureTest(const char* suite, const char* name, const char* file, unsigned line,
                         std::function<void()> body, void (*setUpSuite)(),
                         void (*tearDownSuite)()) {
  unittest::compat::RegisteredTest test;
  test.suite = suite;
  test.name = name;
  test.file = file;
  test.line = line;
  // A disabled test is registered all the same and merely marked, which lets listing() show it and
  // the selection decide whether it runs.
  test.hidden = disabledName(suite, name);
  test.body = std::move(body);
  test.setUpSuite = setUpSuite;
  test.tearDownSuite = tearDownSuite;
  unittest::compat::registerTest(std::move(test));
}

namespace {
std::vector<std::function<void()>>& expansions() {
  static std::vector<std::function<void()>> all;
  return all;
}
}  // namespace

// Puts off the registering of parameterised tests until runAll, when expandParameterised calls
// what was stored here.
void addExpansion(std::function<void()> expand) {
  expansions().push_back(std::move(expand));
}

void expandParameterised() {
  // An expansion must not call addExpansion, because growing the vector would invalidate this
  // loop's iterators. Clearing it afterwards keeps a second RUN_ALL_TESTS from expanding the same
  // tests again.
  for (const auto& expand : expansions()) expand();
  expansions().clear();
}

// Assignment binds more loosely than <<, so the whole streamed message is built before this runs.
// The stored text is split at its newlines: "a == b\na is 1" gives a first line with the position
// and "a == b", then "a is 1". The streamed text follows as one entry.
void AssertHelper::operator=(const Message& message) const {
  std::vector<std::string> lines;
  std::string_view text = message_;
  const std::size_t end = text.find('\n');
  lines.push_back(unittest::compat::positionOf(where_) +
                  ": Check failed: " + std::string(text.substr(0, end)));
  while (end != std::string_view::npos && !text.empty()) {
    text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
    const std::size_t next = text.find('\n');
    lines.emplace_back(text.substr(0, next));
    if (next == std::string_view::npos) break;
  }
  if (const std::string streamed = message.GetString(); !streamed.empty())
    lines.push_back(streamed);
  unittest::compat::fail(std::move(lines), fatal_);
}

AssertionResult boolean(const char* text, bool value, bool expected) {
  if (value == expected) return AssertionSuccess();
  // Reports the condition that should have held: a failed check that "ready" is false reads
  // "!(ready)".
  return AssertionFailure() << (expected ? "" : "!(") << text << (expected ? "" : ")");
}

namespace {
template <class Char>
bool sameText(const Char* a, const Char* b, bool ignoreCase) {
  // Two null pointers are equal, but null differs from an empty string.
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != 0 && *b != 0; ++a, ++b) {
    const auto lower = [&](Char c) {
      // Folds the letters A to Z only; other characters are compared as they are, whatever the
      // locale.
      return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
    };
    if (lower(*a) != lower(*b)) return false;
  }
  // At least one string has ended here, so this is true only if both have: "ab" against "abc"
  // compares 0 with 'c'.
  return *a == *b;
}

template <class Char>
AssertionResult texts(const char* aText, const char* bText, const Char* a, const Char* b,
                      bool ignoreCase, bool equal) {
  if (sameText(a, b, ignoreCase) == equal) return AssertionSuccess();
  AssertionResult result = AssertionFailure() << aText << (equal ? " == " : " != ") << bText
                                              << (ignoreCase ? " (ignoring case)" : "");
  // The operands' values are added for char text only; a wide-string failure shows just the two
  // expressions.
  if constexpr (std::is_same_v<Char, char>) {
    addOperand(result, aText, a);
    addOperand(result, bText, b);
  }
  return result;
}

template <class Float, class Bits>
bool almostEqual(Float a, Float b) {
  // Needed because the comparison below works on bits, where a NaN would equal itself.
  if (std::isnan(a) || std::isnan(b)) return false;
  // Four units in the last place, as GoogleTest's own rule.
  const auto biased = [](Float value) {
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr Bits sign = Bits{1} << (sizeof(Bits) * 8 - 1);
    // Maps the sign-and-magnitude bits to unsigned numbers in the order of the values, so that
    // neighbours differ by 1. For float, both zeros become 0x80000000, the smallest positive value
    // 0x80000001 and the smallest negative one 0x7FFFFFFF.
    return (bits & sign) != 0 ? ~bits + 1 : sign | bits;
  };
  const Bits x = biased(a);
  const Bits y = biased(b);
  // Subtracts the smaller from the larger, since an unsigned difference the other way round would
  // wrap to a huge number.
  return (x >= y ? x - y : y - x) <= 4;
}
}  // namespace

AssertionResult strEq(const char* aText, const char* bText, const char* a, const char* b,
                      bool ignoreCase, bool equal) {
  return texts(aText, bText, a, b, ignoreCase, equal);
}

AssertionResult strEq(const char* aText, const char* bText, const wchar_t* a, const wchar_t* b,
                      bool ignoreCase, bool equal) {
  return texts(aText, bText, a, b, ignoreCase, equal);
}

AssertionResult floatEq(const char* aText, const char* bText, double a, double b, bool single) {
  // Single precision is narrowed back first: four steps between doubles are far finer than four
  // between floats, so values that agree as floats would otherwise fail.
  const bool equal =
      single ? almostEqual<float, std::uint32_t>(static_cast<float>(a), static_cast<float>(b))
             : almostEqual<double, std::uint64_t>(a, b);
  if (equal) return AssertionSuccess();
  AssertionResult result = AssertionFailure() << aText << " == " << bText << " (within 4 ULPs)";
  addOperand(result, aText, a);
  addOperand(result, bText, b);
  return result;
}

AssertionResult near(const char* aText, const char* bText, const char* errorText, double a,
                     double b, double error) {
  // The bound is inclusive: 1.0 and 1.5 pass with an error of 0.5. A NaN operand makes the
  // comparison false and so fails.
  if (std::fabs(a - b) <= error) return AssertionSuccess();
  AssertionResult result = AssertionFailure()
                           << "|" << aText << " - " << bText << "| <= " << errorText;
  addOperand(result, aText, a);
  addOperand(result, bText, b);
  result << "\nthe difference was " << unittest::detail::valueText(std::fabs(a - b));
  return result;
}

AssertionResult throwResult(const char* statement, const char* kind, Thrown thrown,
                            const std::string& what) {
  // The kind carries the expectation: null for no exception, an empty string for any exception,
  // otherwise the name of a type. With null, whatever is not Thrown::expected is reported as
  // having thrown.
  if (thrown == Thrown::expected || (kind != nullptr && kind[0] == 0 && thrown == Thrown::other))
    return AssertionSuccess();
  if (kind == nullptr)
    return AssertionFailure() << statement << " throws nothing\nit threw " << what;
  AssertionResult result = AssertionFailure()
                           << statement << " throws " << (kind[0] == 0 ? "an exception" : kind);
  if (thrown == Thrown::nothing) return result << "\nit threw nothing";
  return result << "\nit threw " << what;
}

std::string currentWhat() {
  return unittest::compat::currentExceptionText();
}

AssertionResult death(const char* statement, const std::function<void()>& run,
                      const std::function<bool(int)>& predicate, const std::string& pattern,
                      bool anyDeath) {
  const unittest::compat::ChildEnd end = unittest::compat::runInChild(run);
  // Rebuilds a wait status for the predicates: a signal number sits in the low bits, an exit code
  // one byte higher. Exit code 3 becomes 768, from which WEXITSTATUS gives 3 again.
  const int status = end.signalled ? end.number : end.number << 8;
  bool died = !end.returned && !end.threw;
  // With anyDeath the predicate is not consulted: a signal or a non-zero exit code is enough.
  // Otherwise an empty predicate accepts any end that was neither a return nor an exception.
  if (died && anyDeath) died = end.signalled || end.number != 0;
  if (died && !anyDeath && predicate) died = predicate(status);
  const bool matched = died && unittest::compat::containsMatch(end.standardError, pattern);
  if (matched) return AssertionSuccess();
  AssertionResult result = AssertionFailure() << statement << " dies";
  result << "\nthe child " << unittest::compat::describe(end);
  if (died)
    result << "\nits standard error does not match \"" << pattern << "\": " << end.standardError;
  return result;
}

int runAll() {
  // Must come before the listing and the run, as parameterised tests are not registered until
  // then.
  expandParameterised();
  // Asked for in GoogleTest's spelling, the listing is GoogleTest's; the
  // harness's own (ZUTTEST_LIST_TESTS, --list) is the harness's.
  if (theFlags().list) return unittest::compat::writeListing(listing());
  unittest::acceptOptions();
  // What is left after GoogleTest's options is the program's own, as with
  // GoogleTest, but for the harness's options and, in discovery's runs, the
  // test they name.
  static char program[] = "gtest";
  static std::vector<char*> arguments;
  // Starts afresh on each call, so a second run does not inherit the first one's arguments. The
  // vector is static, so the array handed to runProgram outlives this function.
  arguments.assign(1, keptArguments != nullptr ? keptArguments[0] : program);
  const bool exact = std::getenv("ZUTTEST_EXACT_FILTERS") != nullptr;
  // Without InitGoogleTest there is nothing but the program's name.
  for (int i = 1; keptArguments != nullptr && i < keptCount; ++i) {
    const std::string_view argument = keptArguments[i];
    if (unittest::isHarnessOption(argument) || (exact && !argument.starts_with("-")))
      arguments.push_back(keptArguments[i]);
  }
  arguments.push_back(nullptr);
  // The count leaves out the closing null pointer, as main's argc does.
  return unittest::runProgram(static_cast<int>(arguments.size() - 1), arguments.data(), [] {
    applyFlags();
    // Environments are set up in the order they were added and torn down in reverse, so a later
    // one may rely on an earlier one throughout.
    for (const auto& environment : environments()) environment->SetUp();
    unittest::compat::runRegisteredTests(selection());
    for (auto it = environments().rbegin(); it != environments().rend(); ++it) (*it)->TearDown();
  });
}

}  // namespace internal

}  // namespace testing

int RUN_ALL_TESTS() {
  return testing::internal::runAll();
}
