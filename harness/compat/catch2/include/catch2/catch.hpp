// Catch2's macros and classes on this harness: a suite written for Catch2
// (v2's single header, or v3's headers, which include this one) builds
// unchanged against `options::catch2`, and each test's verdict is Catch2's
// own. CATCH_CONFIG_MAIN gives the program Catch2's main; with
// CATCH_CONFIG_RUNNER the program's main runs a `Catch::Session`.
#pragma once

// The harness's own short macros would take the peer's names.
#ifndef UNITTEST_NO_SHORT_MACROS
#define UNITTEST_NO_SHORT_MACROS
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/compat/common/expression.hpp"
#include "harness/compat/common/registry.hpp"
#include "harness/compat/common/report.hpp"
#include "harness/compat/common/sections.hpp"
#include "harness/skip.hpp"
#include "runtime/source_location.hpp"

namespace Catch {

/// The program's run: Catch2's command line, then the registered tests.
class Session {
 public:
  // Stores the arguments for a later run(), without copying them.
  int applyCommandLine(int argc, char* argv[]);
  int run(int argc, char* argv[]);
  int run();

 private:
  // Borrowed from the caller; argv_ stays null until a command line is applied, and run() tests
  // for that.
  int argc_ = 0;
  char** argv_ = nullptr;
};

namespace Detail {
/// Registers a test; the name's tags decide whether it is hidden or meant to fail.
bool registerTest(const char* name, const char* tags, const char* file, unsigned line,
                  std::function<void()> body);

template <class Fixture>
struct FixtureRun : Fixture {
  void run();
};

/// A streamed message: INFO, WARN, FAIL and SKIP take `<<` pieces.
using Stream = unittest::compat::MessageText;

// These take the finished message; the macros build it from the streamed pieces and pass their own
// source position.
void warn(const runtime::SourceLocation& where, const std::string& message);
void failWith(const runtime::SourceLocation& where, const std::string& message, bool fatal);

// Pairs the stringized argument list with the values: CAPTURE(a, b) with 1 and 2 gives "a := 1, b
// := 2". The fold runs left to right, so `rest` moves on by one name for each value.
template <class... Ts>
std::string captured(const char* names, const Ts&... values) {
  std::string text;
  std::string_view rest = names;
  const auto next = [&](const auto& value) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (!text.empty()) text += ", ";
    text += std::string(name) + " := " + unittest::compat::textOf(value);
    // After the last name there is no comma, and `rest` becomes empty.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  };
  (next(values), ...);
  return text;
}
}  // namespace Detail

// ---- approximate values

class Approx {
 public:
  // Explicit, so that a plain number is not turned into an approximate one by accident.
  explicit Approx(double value) : value_(value) {}
  // A carrier of settings: Approx::custom().epsilon(0.01) can be kept and then called with each
  // expected value.
  static Approx custom() { return Approx(0); }
  // Gives a new object with this one's tolerances and leaves this one unchanged, so one set of
  // tolerances serves many values.
  Approx operator()(double value) const {
    Approx copy(value);
    copy.epsilon_ = epsilon_;
    copy.margin_ = margin_;
    copy.scale_ = scale_;
    return copy;
  }
  // The setters change the object and return it, so that calls can be chained. None of them checks
  // its argument's range.
  Approx& epsilon(double value) {
    epsilon_ = value;
    return *this;
  }
  Approx& margin(double value) {
    margin_ = value;
    return *this;
  }
  Approx& scale(double value) {
    scale_ = value;
    return *this;
  }
  /// Within the margin, or within epsilon of the expected value (scaled).
  [[nodiscard]] bool equals(double other) const {
    // A NaN on either side makes this NaN, and each comparison below is then false.
    const double difference = std::fabs(other - value_);
    if (difference <= margin_) return true;
    // The allowance depends on the expected value only. With the defaults, Approx(100) allows
    // about 0.00119, so 100.001 is equal and 100.002 is not. Approx(0) allows nothing until a
    // margin or a scale is set. An infinite expected value counts as 0 here, since an infinite
    // allowance would accept every finite number.
    const double relative = epsilon_ * (scale_ + (std::isinf(value_) ? 0 : std::fabs(value_)));
    // The plain comparison is there for infinities: infinity minus infinity is NaN, so equal
    // infinities fail the other tests.
    return difference <= relative || other == value_;
  }
  // The operators take any arithmetic type on either side and convert it to double; the
  // restriction keeps them out of overload resolution for other types.
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator==(const T& left, const Approx& right) {
    return right.equals(static_cast<double>(left));
  }
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator==(const Approx& left, const T& right) {
    return left.equals(static_cast<double>(right));
  }
  // Defined as the negation of equals, so a NaN is unequal to everything.
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator!=(const T& left, const Approx& right) {
    return !right.equals(static_cast<double>(left));
  }
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator!=(const Approx& left, const T& right) {
    return !left.equals(static_cast<double>(right));
  }
  [[nodiscard]] std::string toString() const {
    return "Approx( " + unittest::detail::valueText(value_) + " )";
  }
  // A friend defined in the class is found by argument-dependent lookup, so the code that writes
  // values can print an Approx without knowing the type.
  friend void writeValueText(unittest::detail::ValueText& out, const Approx& approx) {
    out.text += approx.toString();
  }

 private:
  double value_;
  // About 1.19e-5: the default is loose enough for values that were computed as float.
  double epsilon_ = std::numeric_limits<float>::epsilon() * 100;
  double margin_ = 0.0;
  double scale_ = 0.0;
};

}  // namespace Catch
// Catch2 v2 suites write it unqualified.
using Catch::Approx;
namespace Catch {

namespace literals {
// Two overloads are needed because 1.5_a passes a long double and 2_a an unsigned long long. A
// minus sign before the literal would apply to the Approx, which has no such operator.
inline Approx operator""_a(long double value) {
  return Approx(static_cast<double>(value));
}
inline Approx operator""_a(unsigned long long value) {
  return Approx(static_cast<double>(value));
}
}  // namespace literals

// ---- matchers

namespace Matchers {

/// A user's matcher of one type: `match` and `describe`.
template <class T>
struct MatcherBase {
  // Virtual, so that a matcher can be destroyed through a pointer to its base.
  virtual ~MatcherBase() = default;
  [[nodiscard]] virtual bool match(const T& value) const = 0;
  [[nodiscard]] virtual std::string describe() const = 0;
  [[nodiscard]] std::string toString() const { return describe(); }
};

/// A user's matcher of any type: a template `match` and `describe`.
struct MatcherGenericBase {
  // There is no virtual `match` here because a member template cannot be virtual; callers reach it
  // through the matcher's own type instead.
  virtual ~MatcherGenericBase() = default;
  [[nodiscard]] virtual std::string describe() const = 0;
  [[nodiscard]] std::string toString() const { return describe(); }
};

namespace Impl {
// The result of `a && b`. Both matchers are stored by value, so a combination built from
// temporaries can be kept in a variable. The second one is not asked when the first fails.
template <class A, class B>
struct AllOf {
  A a;
  B b;
  template <class V>
  bool match(const V& value) const {
    return a.match(value) && b.match(value);
  }
  std::string describe() const { return "( " + a.describe() + " and " + b.describe() + " )"; }
};
// The result of `a || b`; the second matcher is not asked when the first one matches.
template <class A, class B>
struct AnyOf {
  A a;
  B b;
  template <class V>
  bool match(const V& value) const {
    return a.match(value) || b.match(value);
  }
  std::string describe() const { return "( " + a.describe() + " or " + b.describe() + " )"; }
};
// The result of `!a`, with the inner description after "not".
template <class A>
struct Not {
  A a;
  template <class V>
  bool match(const V& value) const {
    return !a.match(value);
  }
  std::string describe() const { return "not " + a.describe(); }
};
// Asks for `describe` only, since the type of the value that `match` will get is not known when
// matchers are combined.
template <class M>
concept Matcher = requires(const M& m) {
  m.describe();
};
}  // namespace Impl

// Combinations nest: `a && b && c` becomes an AllOf of an AllOf and c, described as "( ( a and b )
// and c )". Being overloaded, the operator evaluates both operands; the short cut happens later,
// in `match`.
template <Impl::Matcher A, Impl::Matcher B>
Impl::AllOf<A, B> operator&&(const A& a, const B& b) {
  return {a, b};
}
template <Impl::Matcher A, Impl::Matcher B>
Impl::AnyOf<A, B> operator||(const A& a, const B& b) {
  return {a, b};
}
template <Impl::Matcher A>
Impl::Not<A> operator!(const A& a) {
  return {a};
}

enum class CaseSensitive { Yes, No };
namespace CaseSensitiveNs = ::Catch::Matchers;

/// The string matchers: contains, starts with, ends with, equals, regex.
struct StringMatcher {
  // The verbs in StringMatcher::describe are indexed by these values, so a new kind needs an entry
  // there at the same place.
  enum Kind { contains, startsWith, endsWith, equals, regex } kind;
  std::string text;
  CaseSensitive sensitivity = CaseSensitive::Yes;
  bool match(const std::string& value) const;
  std::string describe() const;
};
inline StringMatcher ContainsSubstring(std::string text, CaseSensitive c = CaseSensitive::Yes) {
  return {StringMatcher::contains, std::move(text), c};
}
// The name is overloaded: text looks for a substring, while the vector version below looks for
// elements.
inline StringMatcher Contains(std::string text, CaseSensitive c = CaseSensitive::Yes) {
  return ContainsSubstring(std::move(text), c);
}
inline StringMatcher StartsWith(std::string text, CaseSensitive c = CaseSensitive::Yes) {
  return {StringMatcher::startsWith, std::move(text), c};
}
inline StringMatcher EndsWith(std::string text, CaseSensitive c = CaseSensitive::Yes) {
  return {StringMatcher::endsWith, std::move(text), c};
}
inline StringMatcher Equals(std::string text, CaseSensitive c = CaseSensitive::Yes) {
  return {StringMatcher::equals, std::move(text), c};
}
// The text must not be null, since it is made into a std::string.
inline StringMatcher Equals(const char* text, CaseSensitive c = CaseSensitive::Yes) {
  return Equals(std::string(text), c);
}
// The pattern is compiled at each match, not here, so a malformed one shows up when the check
// runs.
inline StringMatcher Matches(std::string pattern, CaseSensitive c = CaseSensitive::Yes) {
  return {StringMatcher::regex, std::move(pattern), c};
}

/// An exception's `what()`, equal to a text.
struct ExceptionMessageMatcher {
  // `match` takes the exception object itself, not its text, so it works for types that have a
  // `what()`.
  std::string text;
  template <class E>
  bool match(const E& exception) const {
    return text == exception.what();
  }
  std::string describe() const { return "exception message matches \"" + text + "\""; }
};
inline ExceptionMessageMatcher Message(std::string text) {
  return {std::move(text)};
}

/// Floating point: within a margin, a relative tolerance, or units in the last place.
struct FloatMatcher {
  enum Kind { absolute, relative, ulps } kind;
  double target;
  double tolerance;
  // Whether the target was given as a float; the ULP distance is then counted in floats.
  bool single = false;
  bool match(double value) const;
  std::string describe() const;
};
inline FloatMatcher WithinAbs(double target, double margin) {
  return {FloatMatcher::absolute, target, margin};
}
// The two overloads differ in their default tolerance: about 2.2e-14 for a double target and about
// 1.2e-5 for a float one. An integer target fits both equally well and does not compile.
inline FloatMatcher WithinRel(double target,
                              double epsilon = std::numeric_limits<double>::epsilon() * 100) {
  return {FloatMatcher::relative, target, epsilon};
}
inline FloatMatcher WithinRel(float target,
                              float epsilon = std::numeric_limits<float>::epsilon() * 100) {
  return {FloatMatcher::relative, target, epsilon, true};
}
// The count is held as a double, which is exact up to 2^53, and is turned back into an integer in
// `match`.
inline FloatMatcher WithinULP(double target, std::uint64_t count) {
  return {FloatMatcher::ulps, target, static_cast<double>(count)};
}
inline FloatMatcher WithinULP(float target, std::uint64_t count) {
  return {FloatMatcher::ulps, target, static_cast<double>(count), true};
}

/// Collections: an element, all of some elements, the same elements in any order, a size.
template <class T>
struct VectorContainsElement {
  // A copy, so the matcher does not depend on the caller's element. `match` needs no more than
  // `==` between an item and the element.
  T element;
  template <class R>
  bool match(const R& range) const {
    for (const auto& item : range)
      if (item == element) return true;
    return false;
  }
  std::string describe() const { return "contains " + unittest::compat::textOf(element); }
};
template <class T>
VectorContainsElement<T> VectorContains(const T& element) {
  return {element};
}
// Looks for each element separately, so repeats are not counted: {1, 1} is contained in {1}. An
// empty list is contained in any range.
template <class T, class A>
struct ContainsAll {
  std::vector<T, A> elements;
  template <class R>
  bool match(const R& range) const {
    for (const auto& element : elements)
      if (!VectorContainsElement<T>{element}.match(range)) return false;
    return true;
  }
  std::string describe() const { return "contains " + unittest::compat::textOf(elements); }
};
template <class T, class A>
ContainsAll<T, A> Contains(const std::vector<T, A>& elements) {
  return {elements};
}
// Compares two collections as multisets with `==` alone, so the elements need neither an order nor
// a hash. The cost grows with the square of the size.
template <class T>
struct UnorderedEqualsMatcher {
  std::vector<T> elements;
  template <class R>
  bool match(const R& range) const {
    std::vector<T> left(elements);
    std::vector<T> right(std::begin(range), std::end(range));
    // With equal sizes it is enough to find a partner for each item on the left; nothing can be
    // left over on the right.
    if (left.size() != right.size()) return false;
    for (const auto& item : left) {
      const auto found = std::find(right.begin(), right.end(), item);
      if (found == right.end()) return false;
      // A partner is used up, which is what makes repeats count. For {1, 1, 2} against {1, 2, 2}
      // the first 1 is removed, the second finds none, and the match fails.
      right.erase(found);
    }
    return true;
  }
  std::string describe() const {
    return "unordered elements are " + unittest::compat::textOf(elements);
  }
};
// Copies the elements into a vector with the default allocator, so the matcher's type depends on
// the element type alone.
template <class T, class A>
UnorderedEqualsMatcher<T> UnorderedEquals(const std::vector<T, A>& elements) {
  return {std::vector<T>(elements.begin(), elements.end())};
}
template <class T, class A>
struct VectorEqualsMatcher {
  std::vector<T, A> elements;
  template <class R>
  bool match(const R& range) const {
    // Copies the range into the same vector type first, so any range can be compared; both length
    // and order have to agree.
    return std::vector<T, A>(std::begin(range), std::end(range)) == elements;
  }
  std::string describe() const { return "equals " + unittest::compat::textOf(elements); }
};
template <class T, class A>
VectorEqualsMatcher<T, A> Equals(const std::vector<T, A>& elements) {
  return {elements};
}
struct SizeMatcher {
  std::size_t size;
  template <class R>
  bool match(const R& range) const {
    // Counts by iterators, so arrays and containers without a `size()` work too; for a linked list
    // this walks all of it.
    return static_cast<std::size_t>(std::distance(std::begin(range), std::end(range))) == size;
  }
  std::string describe() const { return "has size == " + std::to_string(size); }
};
inline SizeMatcher SizeIs(std::size_t size) {
  return {size};
}
struct EmptyMatcher {
  template <class R>
  bool match(const R& range) const {
    // Needs only begin and end, so it does not count the elements.
    return std::begin(range) == std::end(range);
  }
  std::string describe() const { return "is empty"; }
};
inline EmptyMatcher IsEmpty() {
  return {};
}
// Wraps any callable whose result converts to bool. The description is optional, and a fixed text
// stands in for an empty one.
template <class F>
struct PredicateMatcher {
  F predicate;
  std::string description;
  template <class V>
  bool match(const V& value) const {
    return predicate(value);
  }
  std::string describe() const {
    return description.empty() ? "matches undescribed predicate" : description;
  }
};
// For calls that name the value's type, as in Predicate<int>(isEven). T appears in no parameter,
// so without it this overload drops out and the one below is chosen.
template <class T, class F>
PredicateMatcher<F> Predicate(F predicate, std::string description = {}) {
  return {std::move(predicate), std::move(description)};
}
template <class F>
PredicateMatcher<F> Predicate(F predicate, std::string description = {}) {
  return {std::move(predicate), std::move(description)};
}

}  // namespace Matchers

// Catch2 v2 names its matchers in `Catch` too (`Catch::Contains`).
using namespace Matchers;  // NOLINT(google-build-using-namespace)
// Lets a suite derive from Catch::MatcherBase<T>; as an alias it names the same type as
// Matchers::MatcherBase<T>.
template <class T>
using MatcherBase = Matchers::MatcherBase<T>;
namespace Matchers::Impl {
// Catch2 v2 names its matchers in `Catch` too (`Catch::Contains`).
using namespace Matchers;  // NOLINT(google-build-using-namespace)
// The same alias for suites that spell the base class Catch::Matchers::Impl::MatcherBase<T>.
template <class T>
using MatcherBase = Matchers::MatcherBase<T>;
}  // namespace Matchers::Impl

namespace Detail {
// Runs the matcher and reports a failure with the value's text and the matcher's description. The
// value was evaluated by the caller, so an exception from the checked expression does not arrive
// in the handler here.
template <class V, class M>
void checkThat(const runtime::SourceLocation& where, const char* valueText, const char* matcherText,
               const V& value, const M& matcher, bool fatal) {
  bool matched = false;
  try {
    matched = matcher.match(value);
  } catch (...) {
    // The harness ends a test by an exception of its own; it has to pass through, or the test
    // would go on after its end.
    if (unittest::compat::endingTest()) throw;
    // A matcher that throws counts as a failed check, and the function returns since there is no
    // match result to report.
    unittest::compat::failOperands(where, valueText, fatal);
    return;
  }
  if (matched) return;
  (void)matcherText;
  unittest::compat::fail({unittest::compat::positionOf(where) + ": Check failed: " + valueText +
                              " matches " + matcher.describe(),
                          std::string(valueText) + " was " + unittest::compat::textOf(value)},
                         fatal);
}

/// The throws family: what the expression did, and whether it passes.
void throwFailure(const runtime::SourceLocation& where, const char* expression, const char* what,
                  const std::string& thrown, bool fatal);
std::string currentWhat();

// Matches the exception being handled. The bare throw raises it again so that the handlers below
// can recover its type, so this has to be called inside a catch block; elsewhere it would end the
// program.
template <class M>
bool messageMatches(const M& matcher) {
  try {
    throw;
  } catch (const std::exception& exception) {
    if constexpr (requires { matcher.match(exception); }) {
      // A matcher that accepts the exception object gets the object itself.
      return matcher.match(exception);
    } else {
      // Otherwise the matcher works on text, as StringMatcher does, and gets the message.
      return matcher.match(std::string(exception.what()));
    }
  } catch (const std::string& text) {
    if constexpr (requires { matcher.match(text); }) return matcher.match(text);
    return false;
  } catch (const char* text) {
    if constexpr (requires { matcher.match(std::string(text)); })
      return matcher.match(std::string(text));
    return false;
  } catch (...) {
    // An exception that is neither a std::exception nor text has no message to compare, so it does
    // not match.
    return false;
  }
}
// Plain text given to the WITH macros means an exact, case-sensitive comparison. For a string
// literal this overload wins over the template below because it is not a template.
inline Matchers::StringMatcher messageMatcher(const char* text) {
  return Matchers::Equals(text);
}
inline Matchers::StringMatcher messageMatcher(const std::string& text) {
  return Matchers::Equals(text);
}
// A matcher passes through by reference. The reference holds for the full expression in which
// CATCH_COMPAT_WITH uses it.
template <class M>
const M& messageMatcher(const M& matcher) {
  return matcher;
}
}  // namespace Detail

// ---- generators

namespace Generators {
// A generator here is simply its list of values, computed in full before the first one is used.
// The helpers below take such lists and return new ones.
template <class T>
struct GeneratorWrapper {
  std::vector<T> values;
};
template <class T>
GeneratorWrapper<T> values(std::initializer_list<T> list) {
  return {std::vector<T>(list)};
}
// The end is excluded, and the sign of the step gives the direction: range(0, 5, 2) is 0, 2, 4 and
// range(5, 0, -2) is 5, 3, 1. The step must not be zero. With the default step, a start at or
// above the end gives no values.
template <class T>
GeneratorWrapper<T> range(T start, T end, T step = 1) {
  std::vector<T> all;
  for (T value = start; step > 0 ? value < end : value > end; value += step) all.push_back(value);
  return {std::move(all)};
}
// Cuts the list and never extends it: take(1000, random(0, 9)) gives the 256 values that `random`
// makes. Because of resize, T needs a default constructor.
template <class T>
GeneratorWrapper<T> take(std::size_t count, GeneratorWrapper<T> generator) {
  if (generator.values.size() > count) generator.values.resize(count);
  return generator;
}
// Each row is a tuple, so GENERATE returns one row that the test can unpack with a structured
// binding.
template <class... Ts>
GeneratorWrapper<std::tuple<Ts...>> table(std::initializer_list<std::tuple<Ts...>> rows) {
  return {std::vector<std::tuple<Ts...>>(rows)};
}
// Keeps the order of the values. Nothing may be left over, and `generate` needs at least one
// value.
template <class Predicate, class T>
GeneratorWrapper<T> filter(Predicate predicate, GeneratorWrapper<T> generator) {
  std::vector<T> kept;
  for (T& value : generator.values)
    if (predicate(value)) kept.push_back(std::move(value));
  return {std::move(kept)};
}
// The element type is the function's decayed result unless the caller names one, as in
// map<double>(f, values).
template <class Result = void, class Function, class T>
auto map(Function function, GeneratorWrapper<T> generator) {
  using Value = std::conditional_t<std::is_void_v<Result>,
                                   std::decay_t<std::invoke_result_t<Function, const T&>>, Result>;
  std::vector<Value> mapped;
  for (const T& value : generator.values) mapped.push_back(function(value));
  return GeneratorWrapper<Value>{std::move(mapped)};
}
// Repeats the list as a whole: twice {1, 2} gives 1, 2, 1, 2. A count of 0 gives an empty list.
template <class T>
GeneratorWrapper<T> repeat(std::size_t count, GeneratorWrapper<T> generator) {
  std::vector<T> repeated;
  for (std::size_t i = 0; i < count; ++i)
    repeated.insert(repeated.end(), generator.values.begin(), generator.values.end());
  return {std::move(repeated)};
}
// Splits into full chunks and drops an incomplete rest: size 2 over {1, 2, 3, 4, 5} gives {1, 2}
// and {3, 4}. The test for size > 0 is needed because `at` would otherwise never move.
template <class T>
GeneratorWrapper<std::vector<T>> chunk(std::size_t size, GeneratorWrapper<T> generator) {
  std::vector<std::vector<T>> chunks;
  for (std::size_t at = 0; size > 0 && at + size <= generator.values.size(); at += size)
    chunks.emplace_back(generator.values.begin() + static_cast<std::ptrdiff_t>(at),
                        generator.values.begin() + static_cast<std::ptrdiff_t>(at + size));
  return {std::move(chunks)};
}
/// Random values in [low, high]: Catch2's generator is endless, so that
/// `take` cuts it; here it is this many values long.
inline constexpr std::size_t randomValues = 256;
// Defined in the source file, which keeps <random> out of this header.
std::vector<double> randomReals(double low, double high, std::size_t count);
std::vector<long long> randomIntegers(long long low, long long high, std::size_t count);
// Goes through double or long long, so one pair of functions serves all number types. The seed
// depends on the fixed count, so two uses with the same bounds give the same sequence.
template <class T>
GeneratorWrapper<T> random(T low, T high) {
  std::vector<T> values;
  if constexpr (std::is_floating_point_v<T>) {
    for (const double value : randomReals(low, high, randomValues))
      values.push_back(static_cast<T>(value));
  } else {
    for (const long long value : randomIntegers(low, high, randomValues))
      values.push_back(static_cast<T>(value));
  }
  return {std::move(values)};
}
template <class T>
GeneratorWrapper<T> from_range(const T& begin, const T& end) {
  return {std::vector<std::decay_t<decltype(*begin)>>(begin, end)};
}
// Copies the elements, so the container may change or go away afterwards.
template <class C>
auto from_range(const C& container) {
  return GeneratorWrapper<std::decay_t<decltype(*std::begin(container))>>{
      {std::begin(container), std::end(container)}};
}
// An empty tag for GENERATE that fixes the element type: with as<std::string>{} in front, string
// literals become strings rather than pointers.
template <class T>
struct as {};

// GENERATE calls valuesOf on its arguments, and the overload decides how they are read: one
// generator, a type tag with values, or plain values.
template <class T>
std::vector<T> valuesOf(GeneratorWrapper<T> generator) {
  return std::move(generator.values);
}
template <class T, class... Ts>
auto valuesOf(as<T>, Ts&&... values) {
  return std::vector<T>{T(std::forward<Ts>(values))...};
}
// The first value fixes the type and the others are converted to it, so GENERATE(1, 2.5) gives 1
// and 2.
template <class T, class... Ts>
requires(!std::is_same_v<std::decay_t<T>, GeneratorWrapper<std::decay_t<T>>>) auto valuesOf(
    T&& first, Ts&&... values) {
  using Value = std::decay_t<T>;
  return std::vector<Value>{Value(std::forward<T>(first)), Value(std::forward<Ts>(values))...};
}

// Picks the value for the current pass over the test; the index comes from the harness, keyed by
// the place and the number of values. The place holds file, line and a counter, so two GENERATEs
// on one line are kept apart. The list must not be empty, as the result is read by index.
template <class T>
T generate(const char* place, std::vector<T> all) {
  return all[unittest::compat::generatorIndex(place, all.size())];
}
}  // namespace Generators

}  // namespace Catch

// Two steps are needed because ## joins its operands unexpanded; the outer macro lets __COUNTER__
// become a number first.
#define CATCH_COMPAT_JOIN2(a, b) a##b
#define CATCH_COMPAT_JOIN(a, b) CATCH_COMPAT_JOIN2(a, b)
// A name of its own for each use, also of two on one line or nested ones.
#define CATCH_COMPAT_UNIQUE(name) CATCH_COMPAT_JOIN(name, __COUNTER__)
// Again two steps, so that __LINE__ turns into its number before it is made a string.
#define CATCH_COMPAT_STRING2(x) #x
#define CATCH_COMPAT_STRING(x) CATCH_COMPAT_STRING2(x)
// As part of a macro, this gives the position of the check in the test rather than one in this
// header.
#define CATCH_COMPAT_HERE ::runtime::SourceLocation::current()

// Declares the function, registers it through the initialiser of a static variable, and ends with
// the head of the definition, so the braces after TEST_CASE become the body. The name is made once
// by the caller and passed in, since each use of __COUNTER__ would give another one.
#define CATCH_COMPAT_TEST_CASE2(function, ...)                                               \
  static void function();                                                                    \
  [[maybe_unused]] static const bool CATCH_COMPAT_JOIN(function, _registered) =              \
      ::Catch::Detail::registerTest(CATCH_COMPAT_NAME_TAGS(__VA_ARGS__), __FILE__, __LINE__, \
                                    &function);                                              \
  static void function()
// Supplies the tags when a test has none: TEST_CASE("a") becomes "a" and "", while TEST_CASE("a",
// "[x]") keeps its own, and the surplus arguments are dropped.
#define CATCH_COMPAT_NAME_TAGS(...) CATCH_COMPAT_NAME_TAGS2(__VA_ARGS__, "", "")
#define CATCH_COMPAT_NAME_TAGS2(name, tags, ...) name, tags
#define TEST_CASE(...) CATCH_COMPAT_TEST_CASE2(CATCH_COMPAT_UNIQUE(catch_test_), __VA_ARGS__)

// The body becomes a member of a struct derived from the fixture, so it can use the fixture's
// protected members. Each call of the registered lambda builds a new object, so no state carries
// over from one call to the next.
#define CATCH_COMPAT_METHOD2(type, fixture, ...)                                             \
  namespace {                                                                                \
  struct type : fixture {                                                                    \
    void test();                                                                             \
  };                                                                                         \
  }                                                                                          \
  [[maybe_unused]] static const bool CATCH_COMPAT_JOIN(type, _registered) =                  \
      ::Catch::Detail::registerTest(CATCH_COMPAT_NAME_TAGS(__VA_ARGS__), __FILE__, __LINE__, \
                                    [] { type().test(); });                                  \
  void type::test()
#define TEST_CASE_METHOD(fixture, ...) \
  CATCH_COMPAT_METHOD2(CATCH_COMPAT_UNIQUE(CatchFixture_), fixture, __VA_ARGS__)
#define METHOD_AS_TEST_CASE(method, ...)                                                     \
  [[maybe_unused]] static const bool CATCH_COMPAT_UNIQUE(catch_method_) =                    \
      ::Catch::Detail::registerTest(CATCH_COMPAT_NAME_TAGS(__VA_ARGS__), __FILE__, __LINE__, \
                                    [] { ::Catch::Detail::callMethod(&method); })
namespace Catch::Detail {
// Makes a new object for each call, so C needs a default constructor, and the method has to be a
// non-const member without parameters that returns nothing.
template <class C>
void callMethod(void (C::*method)()) {
  C object;
  (object.*method)();
}
}  // namespace Catch::Detail

// One test per type; the type is `TestType` in the body.
#define CATCH_COMPAT_TEMPLATE2(function, name, tags, ...)                       \
  template <class TestType>                                                     \
  static void function();                                                       \
  [[maybe_unused]] static const bool CATCH_COMPAT_JOIN(function, _registered) = \
      ::Catch::Detail::registerTemplate<__VA_ARGS__>(                           \
          name, tags, #__VA_ARGS__, __FILE__, __LINE__,                         \
          []<class T>(std::type_identity<T>) { return &function<T>; });         \
  template <class TestType>                                                     \
  static void function()
// The tags are required here, since the arguments after them are read as types.
#define TEMPLATE_TEST_CASE(name, tags, ...) \
  CATCH_COMPAT_TEMPLATE2(CATCH_COMPAT_UNIQUE(catch_template_), name, tags, __VA_ARGS__)
namespace Catch::Detail {
std::vector<std::string> typeNames(const char* list);
// Registers one test per type, named like "name - int". The fold goes through the types in the
// order in which typeNames split their text, so index and type stay in step. `pick` is needed
// because a function template cannot be passed as an argument; it returns the instance for one
// type.
template <class... Ts, class Pick>
bool registerTemplate(const char* name, const char* tags, const char* list, const char* file,
                      unsigned line, Pick pick) {
  const std::vector<std::string> names = typeNames(list);
  std::size_t i = 0;
  ((registerTest((std::string(name) + " - " + (i < names.size() ? names[i] : "")).c_str(), tags,
                 file, line, pick(std::type_identity<Ts>{})),
    ++i),
   ...);
  // A value to initialise the static variable with; the registration itself is what matters.
  return true;
}
}  // namespace Catch::Detail

// One test per type of a type list (std::tuple<...>), named by the list and an index.
#define CATCH_COMPAT_TEMPLATE_LIST2(function, name, tags, list)                 \
  template <class TestType>                                                     \
  static void function();                                                       \
  [[maybe_unused]] static const bool CATCH_COMPAT_JOIN(function, _registered) = \
      ::Catch::Detail::registerTemplateList(                                    \
          std::type_identity<list>{}, name, #list, tags, __FILE__, __LINE__,    \
          []<class T>(std::type_identity<T>) { return &function<T>; });         \
  template <class TestType>                                                     \
  static void function()
#define TEMPLATE_LIST_TEST_CASE(name, tags, list) \
  CATCH_COMPAT_TEMPLATE_LIST2(CATCH_COMPAT_UNIQUE(catch_template_), name, tags, list)
namespace Catch::Detail {
// Takes the types apart by deduction, so any template with type parameters alone serves as a list.
// The names count from 0: "name - Types - 0", "name - Types - 1".
template <template <class...> class List, class... Ts, class Pick>
bool registerTemplateList(std::type_identity<List<Ts...>> /*list*/, const char* name,
                          const char* listName, const char* tags, const char* file, unsigned line,
                          Pick pick) {
  std::size_t i = 0;
  const std::string prefix = std::string(name) + " - " + listName + " - ";
  ((registerTest((prefix + std::to_string(i++)).c_str(), tags, file, line,
                 pick(std::type_identity<Ts>{}))),
   ...);
  return true;
}
}  // namespace Catch::Detail

// The scope object is declared in the condition of the if, so it decides whether the block is
// entered and lives until the block ends. A second argument, a description, is accepted and
// ignored.
#define SECTION(...)                                                              \
  if (const ::unittest::compat::SectionScope CATCH_COMPAT_UNIQUE(catch_section_){ \
          CATCH_COMPAT_FIRST(__VA_ARGS__, "")})
#define CATCH_COMPAT_FIRST(first, ...) first
// Builds the section's name from streamed pieces, so sections in a loop can get different names.
#define DYNAMIC_SECTION(...)                                                      \
  if (const ::unittest::compat::SectionScope CATCH_COMPAT_UNIQUE(catch_section_){ \
          (::Catch::Detail::Stream() << __VA_ARGS__).str()})
// Joins two string literals, so the scenario's name has to be a literal; tags may follow it as in
// TEST_CASE.
#define SCENARIO(...) TEST_CASE("Scenario: " __VA_ARGS__)
// The descriptions may be run-time strings, since the prefix is a std::string. The prefix becomes
// part of the section's name.
#define GIVEN(desc) SECTION(std::string("Given: ") + desc)
#define AND_GIVEN(desc) SECTION(std::string("And given: ") + desc)
#define WHEN(desc) SECTION(std::string(" When: ") + desc)
#define AND_WHEN(desc) SECTION(std::string("And when: ") + desc)
#define THEN(desc) SECTION(std::string(" Then: ") + desc)
#define AND_THEN(desc) SECTION(std::string("  And: ") + desc)

// `expected` is the truth value that passes and `fatal` tells whether a failure ends the test. The
// condition is variadic so that commas in template arguments need no extra parentheses.
#define CATCH_COMPAT_CHECK(expected, fatal, ...) \
  UNITTEST_COMPAT_CONDITION(expected, fatal, #__VA_ARGS__, __VA_ARGS__)
#define REQUIRE(...) CATCH_COMPAT_CHECK(true, true, __VA_ARGS__)
#define CHECK(...) CATCH_COMPAT_CHECK(true, false, __VA_ARGS__)
#define REQUIRE_FALSE(...) CATCH_COMPAT_CHECK(false, true, __VA_ARGS__)
#define CHECK_FALSE(...) CATCH_COMPAT_CHECK(false, false, __VA_ARGS__)
#define CHECK_NOFAIL(...)                                \
  do {                                                   \
    const ::unittest::compat::FailureCount catch_nofail; \
    CATCH_COMPAT_CHECK(true, false, __VA_ARGS__);        \
  } while (false)
#define CHECKED_IF(...)                         \
  CATCH_COMPAT_CHECK(true, false, __VA_ARGS__); \
  if (__VA_ARGS__)
#define CHECKED_ELSE(...)                       \
  CATCH_COMPAT_CHECK(true, false, __VA_ARGS__); \
  if (!(__VA_ARGS__))
// Checked by the compiler: a failure stops the build, for STATIC_CHECK as well, and nothing is
// left to do at run time.
#define STATIC_REQUIRE(...) static_assert(__VA_ARGS__, #__VA_ARGS__)
#define STATIC_CHECK(...) static_assert(__VA_ARGS__, #__VA_ARGS__)
#define STATIC_REQUIRE_FALSE(...) static_assert(!(__VA_ARGS__), "!(" #__VA_ARGS__ ")")

// The value and the matcher are each evaluated once, as function arguments. Either one needs
// parentheses if it holds a comma outside brackets of its own.
#define CATCH_COMPAT_THAT(fatal, value, matcher) \
  ::Catch::Detail::checkThat(CATCH_COMPAT_HERE, #value, #matcher, value, matcher, fatal)
#define REQUIRE_THAT(value, matcher) CATCH_COMPAT_THAT(true, value, matcher)
#define CHECK_THAT(value, matcher) CATCH_COMPAT_THAT(false, value, matcher)

// The harness's own end of a test is no exception of the expression.
#define CATCH_COMPAT_THROWS(fatal, expression, handler, what, passes)                           \
  do {                                                                                          \
    bool catch_passes = false;                                                                  \
    std::string catch_thrown = "nothing";                                                       \
    try {                                                                                       \
      static_cast<void>(expression);                                                            \
    }                                                                                           \
    handler catch (...) {                                                                       \
      if (::unittest::compat::endingTest()) throw;                                              \
      catch_thrown = ::Catch::Detail::currentWhat();                                            \
      catch_passes = passes;                                                                    \
    }                                                                                           \
    if (!catch_passes)                                                                          \
      ::Catch::Detail::throwFailure(CATCH_COMPAT_HERE, #expression, what, catch_thrown, fatal); \
  } while (false)
// The empty argument is the place for an extra handler, and the final true makes any exception
// pass. When nothing is thrown, catch_passes stays false and the report says "nothing".
#define REQUIRE_THROWS(...) CATCH_COMPAT_THROWS(true, __VA_ARGS__, , "throws", true)
#define CHECK_THROWS(...) CATCH_COMPAT_THROWS(false, __VA_ARGS__, , "throws", true)
// A handler placed before the general one. The traits build a const reference to the type as a
// whole: for `char*`, writing `const kind&` would make the characters const instead of the
// pointer. The reference also avoids a copy.
#define CATCH_COMPAT_AS(kind)                                   \
  catch (std::add_lvalue_reference_t<std::add_const_t<kind>>) { \
    catch_passes = true;                                        \
  }
// The final false applies to exceptions of another type: they reach the general handler and fail,
// with their text in the report.
#define REQUIRE_THROWS_AS(expression, kind) \
  CATCH_COMPAT_THROWS(true, expression, CATCH_COMPAT_AS(kind), "throws " #kind, false)
#define CHECK_THROWS_AS(expression, kind) \
  CATCH_COMPAT_THROWS(false, expression, CATCH_COMPAT_AS(kind), "throws " #kind, false)
// The match is the `passes` argument, so it is evaluated inside the general handler, where
// messageMatches can raise the exception again.
#define CATCH_COMPAT_WITH(fatal, expression, matcher)               \
  CATCH_COMPAT_THROWS(fatal, expression, , "throws with " #matcher, \
                      ::Catch::Detail::messageMatches(::Catch::Detail::messageMatcher(matcher)))
#define REQUIRE_THROWS_WITH(expression, matcher) CATCH_COMPAT_WITH(true, expression, matcher)
#define CHECK_THROWS_WITH(expression, matcher) CATCH_COMPAT_WITH(false, expression, matcher)
// The type is tested by the handler and the content by the matcher. The text is stored here
// because the general handler does not run once this one has.
#define CATCH_COMPAT_MATCHES(kind, matcher)                     \
  catch (std::add_lvalue_reference_t<std::add_const_t<kind>>) { \
    catch_passes = ::Catch::Detail::messageMatches(matcher);    \
    catch_thrown = ::Catch::Detail::currentWhat();              \
  }
#define REQUIRE_THROWS_MATCHES(expression, kind, matcher)                    \
  CATCH_COMPAT_THROWS(true, expression, CATCH_COMPAT_MATCHES(kind, matcher), \
                      "throws " #kind " matching " #matcher, false)
#define CHECK_THROWS_MATCHES(expression, kind, matcher)                       \
  CATCH_COMPAT_THROWS(false, expression, CATCH_COMPAT_MATCHES(kind, matcher), \
                      "throws " #kind " matching " #matcher, false)
// Throws a marker right after the expression. If the marker arrives, the expression finished and
// the check passes; any other exception goes to the general handler and fails. This way the
// throwing macro serves for the opposite check too.
#define CATCH_COMPAT_NOTHROW(fatal, expression)                      \
  CATCH_COMPAT_THROWS(                                               \
      fatal, ((void)(expression), throw ::Catch::Detail::NoThrow{}), \
      catch (const ::Catch::Detail::NoThrow&) { catch_passes = true; }, "throws nothing", false)
#define REQUIRE_NOTHROW(...) CATCH_COMPAT_NOTHROW(true, __VA_ARGS__)
#define CHECK_NOTHROW(...) CATCH_COMPAT_NOTHROW(false, __VA_ARGS__)
namespace Catch::Detail {
// The marker type of CATCH_COMPAT_NOTHROW, thrown and caught within one macro.
struct NoThrow {};
}  // namespace Catch::Detail

// Declares an object, so the message holds until the enclosing block ends. The text is built at
// this point, whether or not a check fails later.
#define INFO(...)                                                           \
  const ::unittest::compat::ScopedMessage CATCH_COMPAT_UNIQUE(catch_info_)( \
      (::Catch::Detail::Stream() << __VA_ARGS__).str())
#define UNSCOPED_INFO(...) INFO(__VA_ARGS__)
// The values are turned into text here, so later changes to the variables do not show in the
// message.
#define CAPTURE(...)                                                        \
  const ::unittest::compat::ScopedMessage CATCH_COMPAT_UNIQUE(catch_info_)( \
      ::Catch::Detail::captured(#__VA_ARGS__, __VA_ARGS__))
#define WARN(...) \
  ::Catch::Detail::warn(CATCH_COMPAT_HERE, (::Catch::Detail::Stream() << __VA_ARGS__).str())
// The empty literal allows a FAIL() without a message. It is joined to what follows, so the first
// piece has to be a string literal.
#define FAIL(...)                              \
  ::Catch::Detail::failWith(CATCH_COMPAT_HERE, \
                            (::Catch::Detail::Stream() << "" __VA_ARGS__).str(), true)
#define FAIL_CHECK(...)                        \
  ::Catch::Detail::failWith(CATCH_COMPAT_HERE, \
                            (::Catch::Detail::Stream() << "" __VA_ARGS__).str(), false)
// The arguments are discarded by the preprocessor and not evaluated.
#define SUCCEED(...) static_cast<void>(0)
#define SKIP(...) ::unittest::skip((::Catch::Detail::Stream() << "" __VA_ARGS__).str())

// The generator's helpers (range, values, take) are found unqualified, as in Catch2.
#define GENERATE(...)                                                                        \
  ::Catch::Generators::generate(                                                             \
      __FILE__ ":" CATCH_COMPAT_STRING(__LINE__) ":" CATCH_COMPAT_STRING(__COUNTER__), [&] { \
        using namespace ::Catch::Generators;                                                 \
        return valuesOf(__VA_ARGS__);                                                        \
      }())
// The lambda in GENERATE captures by reference and is called at once, so local variables can be
// used without copies and these two names need no code of their own.
#define GENERATE_COPY(...) GENERATE(__VA_ARGS__)
#define GENERATE_REF(...) GENERATE(__VA_ARGS__)

// Prefixed names exist for these four macros and stand beside the short ones rather than replacing
// them.
#define CATCH_REQUIRE REQUIRE
#define CATCH_CHECK CHECK
#define CATCH_TEST_CASE TEST_CASE
#define CATCH_SECTION SECTION

#if defined(CATCH_CONFIG_MAIN) || defined(CATCH_CONFIG_RUNNER)
#endif
#ifdef CATCH_CONFIG_MAIN
// An ordinary function in a header, so CATCH_CONFIG_MAIN may be defined in just one source file of
// a program; a second one would define main twice.
int main(int argc, char* argv[]) {
  return Catch::Session().run(argc, argv);
}
#endif
