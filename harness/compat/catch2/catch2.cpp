// Catch2's registration, messages, matchers and command line on the harness.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <string_view>

#include "catch2/catch.hpp"
#include "harness/command_line.hpp"
#include "harness/compat/common/outcome.hpp"
#include "harness/compat/common/peer_options.hpp"
#include "harness/program.hpp"
#include "harness/run_state.hpp"
#include "runtime/trace.hpp"

namespace Catch {

namespace {

// Folds byte by byte in place. The cast to unsigned char is needed because std::tolower takes an
// int and is undefined for the negative values that a signed char can give.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Takes the text between each "[" and the next "]": "[io][.slow]" gives "io" and ".slow". Text
// outside the brackets is skipped, and a "[" that is never closed ends the scan without an error.
std::vector<std::string> tagsOf(std::string_view text) {
  std::vector<std::string> tags;
  while (true) {
    const std::size_t open = text.find('[');
    // When there is no "[", open is npos, this search starts past the end and gives npos too, and
    // the test below returns.
    const std::size_t close = text.find(']', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return tags;
    tags.emplace_back(text.substr(open + 1, close - open - 1));
    text.remove_prefix(close + 1);
  }
}

/// Catch2's name pattern: a "*" at either end stands for any text; case is
/// not significant.
bool namePattern(const std::string& name, std::string pattern) {
  // Both sides are folded before the comparison. "*io*" therefore selects "Audio test": the stars
  // are cut off and "io" is found inside "audio test".
  pattern = lower(pattern);
  const std::string text = lower(name);
  const bool starts = !pattern.empty() && pattern.front() == '*';
  // The size test keeps a lone "*" from counting as both ends. It then becomes an empty suffix,
  // which every name ends with, so "*" matches everything.
  const bool ends = pattern.size() > 1 && pattern.back() == '*';
  if (starts) pattern.erase(0, 1);
  if (ends && !pattern.empty()) pattern.pop_back();
  if (starts && ends) return text.find(pattern) != std::string::npos;
  if (starts) return text.ends_with(pattern);
  if (ends) return text.starts_with(pattern);
  return text == pattern;
}

/// One term of a test spec: a name pattern or a tag, perhaps negated.
struct Term {
  bool negated = false;
  bool tag = false;
  std::string text;
  // Says whether the bare pattern fits and ignores `negated`; specSelects applies the negation. A
  // tag term holds as soon as one tag of the test fits.
  [[nodiscard]] bool matches(const unittest::compat::RegisteredTest& test) const {
    if (!tag) return namePattern(test.name, text);
    for (const std::string& t : test.tags) {
      if (namePattern(t, text)) return true;
      // "[.]" and "[.name]" also carry the hidden tag ".", and "name".
      if (t.starts_with(".") && t.size() > 1 && namePattern(t.substr(1), text)) return true;
    }
    return false;
  }
};

/// Filters separated by "," select a test when one of them does; the terms
/// of one filter must all hold.
struct Spec {
  std::vector<std::vector<Term>> filters;
};

// Reads the spec in one pass. The spec "a, b"[io],~[slow], with the first name in double quotes,
// gives two filters: the name "a, b" together with the tag "io", and the negated tag "slow". The
// quotes keep the first comma from splitting the name.
Spec parseSpec(const std::string& text) {
  Spec spec;
  std::vector<Term> current;
  Term term;
  bool quoted = false;
  const auto finishTerm = [&] {
    // An empty term is dropped, but the reset below still clears its flags, so calling this twice
    // in a row does no harm.
    if (!term.text.empty()) current.push_back(term);
    term = Term{};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || (c == '\\' && i + 1 < text.size())) {
      // Quoted, or escaped by a backslash: the byte is part of the name.
      term.text += quoted ? c : text[++i];
    } else if (c == ',') {
      finishTerm();
      spec.filters.push_back(std::move(current));
      current.clear();
    } else if (c == '~' && term.text.empty()) {
      // A "~" negates only at the start of a term; later in a name it is an ordinary character, as
      // in "a~b".
      term.negated = true;
    } else if (c == '[') {
      // finishTerm resets the term, so the "~" read just before "[" has to be saved here and put
      // back for the tag.
      const bool negated = term.negated;
      finishTerm();
      const std::size_t close = text.find(']', i);
      term.negated = negated;
      term.tag = true;
      // Without a closing "]", the count is larger than what is left and substr takes the rest of
      // the text; the line that sets i then ends the loop.
      term.text = text.substr(i + 1, close - i - 1);
      finishTerm();
      i = close == std::string::npos ? text.size() : close;
    } else if (c == ' ' && term.text.empty()) {
      // Between terms.
    } else {
      term.text += c;
    }
  }
  finishTerm();
  // The last filter has no comma after it, so it is stored here.
  if (!current.empty()) spec.filters.push_back(std::move(current));
  return spec;
}

/// Whether a test spec selects the test; given one, hidden tests are
/// selected as any other.
bool specSelects(const Spec& spec, const unittest::compat::RegisteredTest& test) {
  for (const std::vector<Term>& filter : spec.filters) {
    bool all = true;
    for (const Term& term : filter) {
      // A term holds when its match differs from its negation. For "~[slow]" and a test tagged
      // "slow" both are true, so the filter fails.
      if (term.matches(test) == term.negated) all = false;
    }
    if (all) return true;
  }
  return false;
}

// What readCommandLine made of the arguments. The pointers in harnessArguments are borrowed from
// the caller's argv, which has to outlive the run.
struct Options {
  std::string specText;
  bool list = false;       ///< --list-tests
  bool listNames = false;  ///< --list-test-names-only
  unittest::compat::PeerRunOptions run;
  std::vector<char*> harnessArguments;
};

// Shared state: readCommandLine fills it, then selection, listing and the callback in Session::run
// read it. The callback captures nothing, so it reaches the options through this variable.
Options options;

// Lists options by exact spelling, including ones whose value readOption ignores, such as "-c".
// Their value still has to be consumed, or it would be read as a test name.
bool takesValue(std::string_view option) {
  static constexpr std::string_view valued[] = {"-r",
                                                "--reporter",
                                                "-o",
                                                "--out",
                                                "-d",
                                                "--durations",
                                                "-x",
                                                "--abortx",
                                                "--order",
                                                "--rng-seed",
                                                "-c",
                                                "--section",
                                                "-n",
                                                "--name",
                                                "--use-colour",
                                                "--colour-mode",
                                                "-w",
                                                "--warn",
                                                "--verbosity",
                                                "-v",
                                                "--wait-for-keypress",
                                                "--shard-count",
                                                "--shard-index",
                                                "--benchmark-samples",
                                                "--benchmark-resamples",
                                                "--benchmark-confidence-interval",
                                                "--benchmark-warmup-time",
                                                "-#",
                                                "--input-file",
                                                "-f",
                                                "--min-duration",
                                                "-D"};
  for (const std::string_view name : valued)
    if (option == name) return true;
  return false;
}

// Applies the options that have a counterpart in the harness; an option that fits no branch is
// accepted and has no effect.
void readOption(std::string_view option, std::string_view value) {
  if (option == "-r" || option == "--reporter") {
    // Cuts off what follows "::", so "junit::out=report.xml" gives "junit". Without "::", find
    // gives npos and the whole value is kept.
    options.run.reporter = std::string(value.substr(0, value.find("::")));
  } else if (option == "-o" || option == "--out") {
    options.run.out = std::string(value);
  } else if (option == "-d" || option == "--durations") {
    options.run.durations = value == "yes";
  } else if (option == "--order") {
    // Only "rand" shuffles; any other order keeps the order of registration.
    options.run.shuffle = value == "rand";
  } else if (option == "--rng-seed") {
    // The two words ask for a seed chosen at run time, so they leave the seed as it was. Other
    // text is read as a decimal number, and text without leading digits gives 0.
    if (value != "time" && value != "random-device")
      options.run.seed = std::strtoull(std::string(value).c_str(), nullptr, 10);
  }
}

/// Catch2's options; every other argument is a test spec, unless the run
/// is one of the harness's own (discovery's exact filters), whose
/// arguments are its filters.
void readCommandLine(int argc, char* argv[]) {
  // Starts from fresh options, so a second run in the same process does not inherit the spec or
  // the arguments of the first.
  options = Options{};
  options.harnessArguments.push_back(argv[0]);
  const bool harnessFilters = std::getenv("ZUTTEST_EXACT_FILTERS") != nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    std::string_view value;
    if (argument.starts_with("--") && argument.find('=') != std::string_view::npos) {
      // Splits at the first "=", so "--order=rand" reads like "--order rand". The value is taken
      // first because the next line shortens the argument.
      value = argument.substr(argument.find('=') + 1);
      argument = argument.substr(0, argument.find('='));
    } else if (takesValue(argument) && i + 1 < argc) {
      value = argv[++i];
    }
    if (argument == "-l" || argument == "--list-tests") {
      options.list = true;
    } else if (argument == "--list-test-names-only") {
      options.listNames = true;
    } else if (argument == "-a" || argument == "--abort") {
      options.run.abort = true;
    } else if (harnessFilters || unittest::isHarnessOption(argv[i])) {
      // The argument is forwarded as it was typed, not in its split form. When a value was
      // consumed, argv[i] is that value, so "--durations yes" goes on to readOption, while
      // "--durations" as the last argument is the harness's own option.
      options.harnessArguments.push_back(argv[i]);
    } else if (argument.starts_with("-") && argument.size() > 1) {
      readOption(argument, value);
    } else {
      // Catch2 joins its arguments into one spec.
      if (!options.specText.empty()) options.specText += " ";
      options.specText += argument;
    }
  }
  // Ends the list with a null pointer, as argv ends; Session::run subtracts it from the count.
  options.harnessArguments.push_back(nullptr);
}

// Turns the spec text into the selection that both the listing and the run use, so the two agree
// on the tests.
unittest::compat::PeerSelection selection() {
  unittest::compat::PeerSelection chosen;
  // Without a spec the default selection stands, with neither the hidden tests switched on nor a
  // predicate set.
  if (options.specText.empty()) return chosen;
  // The spec is parsed once and shared, so copies of the predicate stay cheap and it stays alive
  // after this function returns.
  auto spec = std::make_shared<Spec>(parseSpec(options.specText));
  chosen.runsHidden = true;
  chosen.selects = [spec](const unittest::compat::RegisteredTest& test) {
    return specSelects(*spec, test);
  };
  return chosen;
}

/// Catch2's listings, as its own discovery and its users read them: the
/// names alone, or the names with their tags and a count.
std::string listing(std::size_t& count) {
  std::string text = options.listNames          ? ""
                     : options.specText.empty() ? "All available test cases:\n"
                                                : "Matching test cases:\n";
  // Reports the number of tests through the parameter, since Session::run needs it for the exit
  // status also when the text holds names alone.
  count = 0;
  for (const auto& suite : unittest::compat::selectedSuites(selection())) {
    for (const auto* test : suite.tests) {
      ++count;
      if (options.listNames) {
        text += test->name + "\n";
        continue;
      }
      text += "  " + test->name + "\n";
      if (test->tags.empty()) continue;
      text += "      ";
      for (const std::string& tag : test->tags) text += "[" + tag + "]";
      text += "\n";
    }
  }
  if (options.listNames) return text;
  const std::string what = options.specText.empty() ? " test case" : " matching test case";
  // Singular for exactly one: "1 test case", but "0 matching test cases".
  return text + std::to_string(count) + what + (count == 1 ? "" : "s") + "\n\n";
}

}  // namespace

// Just keeps the arguments; run() parses them. The result is 0 for any input, so a caller that
// checks it goes on to run().
int Session::applyCommandLine(int argc, char* argv[]) {
  argc_ = argc;
  argv_ = argv;
  return 0;
}

int Session::run(int argc, char* argv[]) {
  applyCommandLine(argc, argv);
  return run();
}

// Returns the process status: the count or 1 for a listing, otherwise what the harness's
// runProgram gives.
int Session::run() {
  static char program[] = "catch2";
  static char* noArguments[] = {program, nullptr};
  // A program that never applied a command line runs as if started without arguments. The arrays
  // are static because argv_ keeps pointing at them after this call.
  if (argv_ == nullptr) {
    argc_ = 1;
    argv_ = noArguments;
  }
  // Has to come before runProgram, which otherwise would take the forwarded options for test
  // filters.
  unittest::acceptOptions();
  readCommandLine(argc_, argv_);
  if (options.list || options.listNames) {
    // Catch2 v2's status after a listing is the number of tests it listed.
    std::size_t count = 0;
    const std::string text = listing(count);
    // A listing that could not be written gives 1, whatever the count.
    return unittest::compat::writeListing(text) != 0 ? 1 : static_cast<int>(count);
  }
  return unittest::runProgram(static_cast<int>(options.harnessArguments.size() - 1),
                              options.harnessArguments.data(), [] {
                                // The peer's options are applied before the first registered test
                                // runs.
                                unittest::compat::applyPeerOptions(options.run);
                                unittest::compat::runRegisteredTests(selection());
                              });
}

namespace Detail {

// Turns a macro's arguments into a registry entry. It is called while the program's static
// variables are initialised, before main reads any option.
bool registerTest(const char* name, const char* tags, const char* file, unsigned line,
                  std::function<void()> body) {
  unittest::compat::RegisteredTest test;
  test.name = name;
  test.file = file;
  test.line = line;
  test.tags = tagsOf(tags);
  // "[.]" and "[.slow]" both hide a test. If both "!shouldfail" and "!mayfail" are given, the
  // later tag decides.
  for (const std::string& tag : test.tags) {
    if (tag.starts_with(".") || tag == "!hide") test.hidden = true;
    if (tag == "!shouldfail") test.expected = unittest::compat::Expected::mustFail;
    if (tag == "!mayfail") test.expected = unittest::compat::Expected::mayFail;
  }
  // The body is not stored bare: runSections gets it as a function, which is what lets SECTION
  // blocks work inside it.
  test.body = [body = std::move(body)] { unittest::compat::runSections(body); };
  return unittest::compat::registerTest(std::move(test));
}

void warn(const runtime::SourceLocation& where, const std::string& message) {
  unittest::compat::warn({unittest::compat::positionOf(where) + ": Warning: " + message});
}

void failWith(const runtime::SourceLocation& where, const std::string& message, bool fatal) {
  unittest::compat::fail({unittest::compat::positionOf(where) + ": Failed: " + message}, fatal);
}

// Reports two lines: for CHECK_THROWS_AS(f(), E) where nothing was thrown, "Check failed: f()
// throws E" and then "f() threw nothing".
void throwFailure(const runtime::SourceLocation& where, const char* expression, const char* what,
                  const std::string& thrown, bool fatal) {
  unittest::compat::fail(
      {unittest::compat::positionOf(where) + ": Check failed: " + expression + " " + what,
       std::string(expression) + " threw " + thrown},
      fatal);
}

// Describes the exception being handled, so it has to be called inside a catch block.
std::string currentWhat() {
  return unittest::compat::currentExceptionText();
}

// Splits the text of a type list at commas outside brackets: "int, std::pair<int, char>" gives
// "int" and "std::pair<int, char>". Leading spaces of a name are dropped, inner ones stay.
std::vector<std::string> typeNames(const char* list) {
  std::vector<std::string> names;
  std::string current;
  int depth = 0;
  for (const char* c = list; *c != 0; ++c) {
    if (*c == '<' || *c == '(') ++depth;
    if (*c == '>' || *c == ')') --depth;
    if (*c == ',' && depth == 0) {
      names.push_back(current);
      current.clear();
    } else if (*c != ' ' || !current.empty()) {
      current += *c;
    }
  }
  // The last name has no comma after it; an empty list therefore gives one empty name.
  names.push_back(current);
  return names;
}

}  // namespace Detail

namespace Generators {

// Seeded alike in every run, so that each run of a test gets the same value.
std::vector<double> randomReals(double low, double high, std::size_t count) {
  // The count is the seed, so two calls with the same bounds and count give the same numbers. low
  // must not exceed high.
  std::mt19937_64 engine(count);
  std::uniform_real_distribution<double> distribution(low, high);
  std::vector<double> values(count);
  for (double& value : values) value = distribution(engine);
  return values;
}

// Both bounds can occur, unlike the upper one in randomReals. low must not exceed high here
// either.
std::vector<long long> randomIntegers(long long low, long long high, std::size_t count) {
  std::mt19937_64 engine(count);
  std::uniform_int_distribution<long long> distribution(low, high);
  std::vector<long long> values(count);
  for (long long& value : values) value = distribution(engine);
  return values;
}

}  // namespace Generators

namespace Matchers {

namespace {
std::string folded(const std::string& text, CaseSensitive sensitivity) {
  return sensitivity == CaseSensitive::No ? lower(text) : text;
}
}  // namespace

// All kinds but the regular expression compare the folded copies, so an insensitive match lowers
// both sides.
bool StringMatcher::match(const std::string& value) const {
  const std::string v = folded(value, sensitivity);
  const std::string t = folded(text, sensitivity);
  switch (kind) {
    case contains:
      return v.find(t) != std::string::npos;
    case startsWith:
      return v.starts_with(t);
    case endsWith:
      return v.ends_with(t);
    case equals:
      return v == t;
    case regex:
      // The raw text and pattern are used because lowering a pattern would change its meaning, for
      // example "\D" into "\d". The whole value has to match, and a malformed pattern throws
      // std::regex_error, which checkThat reports as a failure.
      return std::regex_match(
          value, std::regex(text, sensitivity == CaseSensitive::No ? std::regex::icase
                                                                   : std::regex::ECMAScript));
  }
  return false;
}

std::string StringMatcher::describe() const {
  // Indexed by Kind, so the order has to stay that of the enumerators in StringMatcher.
  static constexpr const char* verbs[] = {"contains", "starts with", "ends with", "equals",
                                          "matches"};
  return std::string(verbs[kind]) + " \"" + text + "\"" +
         (sensitivity == CaseSensitive::No ? " (case insensitive)" : "");
}

bool FloatMatcher::match(double value) const {
  switch (kind) {
    case absolute:
      // A NaN on either side makes the difference NaN and the comparison false.
      return std::fabs(value - target) <= tolerance;
    case relative:
      // The tolerance scales with the larger magnitude, so the order of the two does not matter.
      // For 101 against 100 with tolerance 0.01 the difference 1 is within 1.01.
      return std::fabs(value - target) <= tolerance * std::max(std::fabs(value), std::fabs(target));
    case ulps: {
      if (std::isnan(value) || std::isnan(target)) return false;
      const auto steps = [&](auto a, auto b) {
        using Float = decltype(a);
        std::uint64_t count = 0;
        // Walks from one number to the other and gives up one step past the tolerance, which
        // bounds the work. With a tolerance of 2, numbers three or more steps apart both give 3
        // and fail.
        while (a != b && count <= static_cast<std::uint64_t>(tolerance)) {
          a = std::nextafter(a, b);
          ++count;
        }
        (void)sizeof(Float);
        return count;
      };
      // Steps are counted in the type of the target: neighbouring floats are many double steps
      // apart, so a float target counted in doubles would fail.
      const std::uint64_t count = single
                                      ? steps(static_cast<float>(value), static_cast<float>(target))
                                      : steps(value, target);
      return count <= static_cast<std::uint64_t>(tolerance);
    }
  }
  return false;
}

std::string FloatMatcher::describe() const {
  const std::string t = unittest::detail::valueText(target);
  const std::string tol = unittest::detail::valueText(tolerance);
  switch (kind) {
    case absolute:
      return "is within " + tol + " of " + t;
    case relative:
      return "and " + t + " are within " + tol + " of each other";
    case ulps:
      return "is within " + tol + " ULPs of " + t;
  }
  return {};
}

}  // namespace Matchers

}  // namespace Catch
