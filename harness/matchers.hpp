// Matchers: a check that a value has a property, shown by a description.
//
//   #include "harness/matchers.hpp"
//   using namespace unittest::matchers;
//   CHECK_THAT(greeting, startsWith("Hello") && !contains("error"));
//   CHECK_THAT(ids, unorderedEquals(std::vector{3, 1, 2}));
//   CHECK_THAT(ratio, withinRel(0.5, 1e-6) || withinAbs(0.5, 1e-12));
//   CHECK_RAISES_WITH(contains("index"), v.at(9));
//
// A failure shows the value and what it was expected to be:
//
//   file.cpp(12, 3): Check failed: greeting matches startsWith("Hello")
//   greeting was Bye
//   expected: a value that starts with "Hello"
//
// A matcher of one's own is any type with `bool matches(const T&) const` and
// `std::string describe() const` (a phrase that follows "a value that"), or
// `matcher("is even", [](int n) { return n % 2 == 0; })`.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/raises.hpp"
#include "harness/value_buffer.hpp"

namespace unittest {

/// A type that describes what it matches.
template <class M>
concept Matcher = requires(const M& matcher) {
  { matcher.describe() } -> std::convertible_to<std::string>;
};

namespace detail {
// Joined by appending: GCC 12 at -O3 warns (-Wrestrict) about the insert that
// a literal on the left of + makes, in every user file that uses a matcher.
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    text += part;
  }
  return text;
}
/// What is fixed of one CHECK_THAT.
struct MatchCheck {
  const char* file;
  Place place;
  const char* value;    ///< the value as written
  const char* matcher;  ///< the matcher as written
  bool endsTest;
};

void failMatch(const MatchCheck& check, const std::string& value, const std::string& description);

/// `value` as a failed check's line shows it.
template <class T>
std::string shown(const T& value) {
  return valueText(value);
}
template <class T>
std::string quoted(const T& value) {
  ValueText out;
  writeNested(out, value);
  return std::move(out.text);
}

template <class M, class T>
void checkThat(const MatchCheck& check, const T& value, const M& matcher) {
  if (!matcher.matches(value)) failMatch(check, shown(value), matcher.describe());
}

[[nodiscard]] bool regexMatches(std::string_view text, const std::string& pattern, bool ignoreCase);
[[nodiscard]] bool equalIgnoringCase(std::string_view a, std::string_view b);
[[nodiscard]] std::int64_t ulpDistance(double a, double b);
[[nodiscard]] std::int64_t ulpDistance(float a, float b);

}  // namespace detail

namespace matchers {

/// A matcher of texts, compared as `std::string_view`.
enum class TextTest : std::uint8_t { contains, startsWith, endsWith, equals, regex };

struct TextMatcher {
  TextTest test;
  std::string text;
  bool ignoreCase = false;

  template <class S>
  requires std::is_convertible_v<const S&, std::string_view>
  [[nodiscard]] bool matches(const S& value) const { return matchesText(std::string_view(value)); }
  [[nodiscard]] bool matchesText(std::string_view value) const;
  [[nodiscard]] std::string describe() const;
};
/// Compare texts ignoring the case of ASCII letters: `contains("x", ignoreCase)`.
struct IgnoreCase {};
inline constexpr IgnoreCase ignoreCase{};

inline TextMatcher contains(std::string text) {
  return {TextTest::contains, std::move(text)};
}
inline TextMatcher contains(std::string text, IgnoreCase /*ignore*/) {
  return {TextTest::contains, std::move(text), true};
}
inline TextMatcher startsWith(std::string text) {
  return {TextTest::startsWith, std::move(text)};
}
inline TextMatcher startsWith(std::string text, IgnoreCase /*ignore*/) {
  return {TextTest::startsWith, std::move(text), true};
}
inline TextMatcher endsWith(std::string text) {
  return {TextTest::endsWith, std::move(text)};
}
inline TextMatcher endsWith(std::string text, IgnoreCase /*ignore*/) {
  return {TextTest::endsWith, std::move(text), true};
}
inline TextMatcher equals(std::string text) {
  return {TextTest::equals, std::move(text)};
}
inline TextMatcher equals(std::string text, IgnoreCase /*ignore*/) {
  return {TextTest::equals, std::move(text), true};
}
/// The whole text matches an ECMAScript regular expression.
inline TextMatcher matchesRegex(std::string pattern) {
  return {TextTest::regex, std::move(pattern)};
}
inline TextMatcher matchesRegex(std::string pattern, IgnoreCase /*ignore*/) {
  return {TextTest::regex, std::move(pattern), true};
}

/// A range holding an element equal to `element`.
template <class E>
struct HasElement {
  E element;
  template <class R>
  [[nodiscard]] bool matches(const R& range) const {
    for (const auto& item : range) {
      if (item == element) return true;
    }
    return false;
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"has an element equal to ", detail::quoted(element)});
  }
};
template <class E>
HasElement<E> hasElement(E element) {
  return {std::move(element)};
}

/// A range holding an element that `matcher` matches.
template <Matcher M>
struct HasElementMatching {
  M matcher;
  template <class R>
  [[nodiscard]] bool matches(const R& range) const {
    for (const auto& item : range) {
      if (matcher.matches(item)) return true;
    }
    return false;
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"has an element that ", matcher.describe()});
  }
};
template <Matcher M>
HasElementMatching<M> hasElementMatching(M matcher) {
  return {std::move(matcher)};
}

struct HasSize {
  std::size_t size;
  template <class R>
  [[nodiscard]] bool matches(const R& range) const {
    return static_cast<std::size_t>(std::distance(std::begin(range), std::end(range))) == size;
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"has size ", std::to_string(size)});
  }
};
inline HasSize hasSize(std::size_t size) {
  return {size};
}

struct IsEmpty {
  template <class R>
  [[nodiscard]] bool matches(const R& range) const {
    return std::begin(range) == std::end(range);
  }
  [[nodiscard]] std::string describe() const { return "is empty"; }
};
inline IsEmpty isEmpty() {
  return {};
}

/// A range of the same elements, in the same order (`inAnyOrder` false) or not.
template <class E>
struct EqualsRange {
  std::vector<E> elements;
  bool inAnyOrder;
  template <class R>
  [[nodiscard]] bool matches(const R& range) const {
    std::vector<bool> used(elements.size(), false);
    std::size_t count = 0;
    for (const auto& item : range) {
      if (!inAnyOrder) {
        if (count >= elements.size() || !(item == elements[count])) return false;
      } else if (!takeEqual(item, used)) {
        return false;
      }
      ++count;
    }
    return count == elements.size();
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"equals ", detail::shown(elements), inAnyOrder ? " in any order" : ""});
  }

 private:
  template <class T>
  bool takeEqual(const T& item, std::vector<bool>& used) const {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!used[i] && item == elements[i]) {
        used[i] = true;
        return true;
      }
    }
    return false;
  }
};
template <class R>
auto unorderedEquals(const R& range) {
  using E = std::remove_cvref_t<decltype(*std::begin(range))>;
  return EqualsRange<E>{std::vector<E>(std::begin(range), std::end(range)), true};
}
template <class R>
auto equalsRange(const R& range) {
  using E = std::remove_cvref_t<decltype(*std::begin(range))>;
  return EqualsRange<E>{std::vector<E>(std::begin(range), std::end(range)), false};
}

/// Floating point: within `margin` of `target`.
struct WithinAbs {
  double target;
  double margin;
  [[nodiscard]] bool matches(double value) const { return std::fabs(value - target) <= margin; }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"is within ", detail::shown(margin), " of ", detail::shown(target)});
  }
};
inline WithinAbs withinAbs(double target, double margin) {
  return {target, margin};
}

/// Within `epsilon` times the larger of the two magnitudes.
struct WithinRel {
  double target;
  double epsilon;
  [[nodiscard]] bool matches(double value) const {
    return std::fabs(value - target) <= epsilon * std::max(std::fabs(value), std::fabs(target));
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined(
        {"is within a relative ", detail::shown(epsilon), " of ", detail::shown(target)});
  }
};
inline WithinRel withinRel(double target, double epsilon) {
  return {target, epsilon};
}

/// At most `ulps` representable values of its type away from `target`.
template <class F>
struct WithinUlps {
  F target;
  std::int64_t ulps;
  [[nodiscard]] bool matches(F value) const { return detail::ulpDistance(value, target) <= ulps; }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"is within ", std::to_string(ulps), " ULPs of ", detail::shown(target)});
  }
};
template <class F>
requires std::is_floating_point_v<F> &&
    (sizeof(F) <= sizeof(double)) WithinUlps<F> withinUlps(F target, std::int64_t ulps) {
  return {target, ulps};
}

/// A matcher of one's own from a description and a predicate.
template <class P>
struct Predicate {
  std::string description;
  P predicate;
  template <class T>
  [[nodiscard]] bool matches(const T& value) const {
    return static_cast<bool>(predicate(value));
  }
  [[nodiscard]] std::string describe() const { return description; }
};
template <class P>
Predicate<P> matcher(std::string description, P predicate) {
  return {std::move(description), std::move(predicate)};
}

template <Matcher A, Matcher B>
struct AllOf {
  A first;
  B second;
  template <class T>
  [[nodiscard]] bool matches(const T& value) const {
    return first.matches(value) && second.matches(value);
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"(", first.describe(), " and ", second.describe(), ")"});
  }
};
template <Matcher A, Matcher B>
struct AnyOf {
  A first;
  B second;
  template <class T>
  [[nodiscard]] bool matches(const T& value) const {
    return first.matches(value) || second.matches(value);
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"(", first.describe(), " or ", second.describe(), ")"});
  }
};
template <Matcher A>
struct Not {
  A matcher;
  template <class T>
  [[nodiscard]] bool matches(const T& value) const {
    return !matcher.matches(value);
  }
  [[nodiscard]] std::string describe() const {
    return detail::joined({"is not one that ", matcher.describe()});
  }
};

template <Matcher A, Matcher B>
AllOf<A, B> operator&&(A first, B second) {
  return {std::move(first), std::move(second)};
}
template <Matcher A, Matcher B>
AnyOf<A, B> operator||(A first, B second) {
  return {std::move(first), std::move(second)};
}
template <Matcher A>
Not<A> operator!(A matcher) {
  return {std::move(matcher)};
}
template <Matcher A, Matcher B>
AllOf<A, B> allOf(A first, B second) {
  return {std::move(first), std::move(second)};
}
template <Matcher A, Matcher B>
AnyOf<A, B> anyOf(A first, B second) {
  return {std::move(first), std::move(second)};
}
template <Matcher A>
Not<A> isNot(A matcher) {
  return {std::move(matcher)};
}

}  // namespace matchers

using namespace matchers;  // NOLINT(google-build-using-namespace): unittest::contains(...)

namespace detail {
/// A matcher of an exception's message.
template <Matcher M>
struct MessageMatch<M> {
  static bool matches(const M& matcher, TextRange message) {
    return matcher.matches(std::string(message.data(), message.size()));
  }
  static void describe(const void* matcher, ValueText& out) {
    out.text += static_cast<const M*>(matcher)->describe();
  }
};
}  // namespace detail

}  // namespace unittest

#define UNITTEST_DETAIL_THAT(endsTest, value, ...)                                               \
  do {                                                                                           \
    static constexpr ::unittest::detail::MatchCheck unittestMatchCheck{                          \
        ::unittest::detail::fileOf(::runtime::SourceLocation::current()),                        \
        ::unittest::detail::placeOf(::runtime::SourceLocation::current()), #value, #__VA_ARGS__, \
        endsTest};                                                                               \
    ::unittest::detail::checkThat(unittestMatchCheck, value, __VA_ARGS__);                       \
  } while (false)

/// Checks that `value` is matched by the matcher that follows.
#define UNITTEST_CHECK_THAT(value, ...) UNITTEST_DETAIL_THAT(false, value, __VA_ARGS__)
/// UNITTEST_CHECK_THAT that ends the test when it fails.
#define UNITTEST_REQUIRE_THAT(value, ...) UNITTEST_DETAIL_THAT(true, value, __VA_ARGS__)

#ifndef UNITTEST_NO_SHORT_MACROS
#define CHECK_THAT(...) UNITTEST_CHECK_THAT(__VA_ARGS__)
#define REQUIRE_THAT(...) UNITTEST_REQUIRE_THAT(__VA_ARGS__)
#endif
