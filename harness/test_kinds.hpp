// Tests beyond the plain one:
//
//   runTest<Database>("insert", [](Database& db) { ... });   // a fresh fixture per test
//   runTest("known bug", unittest::mustFail, [] { ... });     // passes when it fails
//   runTest("flaky", unittest::mayFail, [] { ... });          // passes either way
//   runTestOverTypes<int, double>("sum", []<class T>() { ... });  // "sum<int>", "sum<double>"
//   runTestOver("square", {1, 2, 3}, [](int n) { ... });      // "square(1)", "square(2)", ...
//   STATIC_CHECK(sizeof(Small) == 8);                          // at compile time
//
// Every instance of a template or a parameterised test is a test of its
// own: listed, selected by its name and run alone. A fixture is made only
// for a test that runs, so listing the tests sets nothing up.
#pragma once

#include <cstddef>

#include "harness/basics/traits.hpp"
#include "harness/condition_text.hpp"
#include "harness/frames.hpp"
#include "harness/logging.hpp"
#include "runtime/escape_probe.hpp"

namespace unittest {

/// A test that must fail: it passes when it failed, and fails, saying so,
/// when it did not. Its failures are shown all the same.
struct MustFail {};
inline constexpr MustFail mustFail{};
/// A test whose failures do not fail it; they are shown all the same.
struct MayFail {};
inline constexpr MayFail mayFail{};

namespace detail {
/// What the running test's failures count for; called as it starts.
void expectFailures(bool must);

/// Sets up a fixture, runs the body with it and tears it down, also when the
/// body failed: `setUp()` and `tearDown()` when the fixture has them,
/// besides its constructor and destructor.
template <class Fixture, class Body>
void withFixture(Body& body) {
  Fixture fixture{};
  if constexpr (requires { fixture.setUp(); }) fixture.setUp();
  try {
    body(fixture);
  } catch (const runtime::EscapeProbe&) {  // takes the trace of what escapes
  } catch (...) {
    if constexpr (requires { fixture.tearDown(); }) {
      // The body's failure is the one to report.
      try {
        fixture.tearDown();
      } catch (...) {  // NOLINT(bugprone-empty-catch)
      }
    }
    throw;
  }
  if constexpr (requires { fixture.tearDown(); }) fixture.tearDown();
}

/// The name of one instance: `base`, `open`, the value's text, `close`.
/// Valid until the next call in this thread.
[[nodiscard]] TextRange instanceName(TextRange base, char open, const Written& part, char close);

template <class T>
struct WrittenValue : Written {
  const T* value;
  static void writeIt(const Written& self, ValueText& out) {
    writeNested(out, *static_cast<const WrittenValue&>(self).value);
  }
};

struct WrittenText : Written {
  TextRange text;
  static void writeIt(const Written& self, ValueText& out) {
    const TextRange text = static_cast<const WrittenText&>(self).text;
    appendText(out, text.data(), text.size());
  }
};

/// The name of `T` as the compiler spells it.
template <class T>
TextRange typeNameOf() noexcept {
  const TextRange function = __PRETTY_FUNCTION__;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 4 <= function.size(); ++i) {
    if (function.substr(i, 4) == TextRange("T = ")) {
      start = i + 4;
      break;
    }
  }
  std::size_t end = function.size();
  while (end > start && function[end - 1] != ']') --end;
  return function.substr(start, end > start ? end - 1 - start : 0);
}
}  // namespace detail

/// A test with a fresh `Fixture` (value-initialised) for each run of it.
template <class Fixture, class Body>
requires requires(Body& body, Fixture& fixture) {
  body(fixture);
}
void runTest(detail::TextRange name, Body&& body) {
  runTest(name, [&] { detail::withFixture<Fixture>(body); });
}

template <class Body>
void runTest(detail::TextRange name, MustFail /*must*/, Body&& body) {
  runTest(name, [&] {
    detail::expectFailures(true);
    body();
  });
}

template <class Body>
void runTest(detail::TextRange name, MayFail /*may*/, Body&& body) {
  runTest(name, [&] {
    detail::expectFailures(false);
    body();
  });
}

template <class Fixture, class Expectation, class Body>
requires detail::isSame<Expectation, MustFail> || detail::isSame<Expectation, MayFail>
void runTest(detail::TextRange name, Expectation expectation, Body&& body) {
  runTest(name, expectation, [&] { detail::withFixture<Fixture>(body); });
}

/// The types of a template test, also as one argument: `Types<int, long>`.
template <class... T>
struct Types {};

namespace detail {
template <class T, class Body>
void runTypedInstance(TextRange name, Body& body) {
  const WrittenText type{{&WrittenText::writeIt}, typeNameOf<T>()};
  runTest(instanceName(name, '<', type, '>'), [&] { body.template operator()<T>(); });
}

template <class... T, class Body>
void runTypedInstances(TextRange name, Types<T...> /*types*/, Body& body) {
  (runTypedInstance<T>(name, body), ...);
}
}  // namespace detail

/// A test for each of the types, named `name<type>`: `body` is a template
/// lambda, `[]<class T>() { ... }`.
template <class... T, class Body>
void runTestOverTypes(detail::TextRange name, Body&& body) {
  if constexpr (sizeof...(T) == 1 && requires { detail::runTypedInstances(name, T{}..., body); }) {
    detail::runTypedInstances(name, T{}..., body);
  } else {
    (detail::runTypedInstance<T>(name, body), ...);
  }
}

/// A test for each value, named `name(value)` with the value as a failed
/// check's line shows it inside a container (texts quoted). `values` is any
/// range, such as a container or `unittest::range(first, last)`.
template <class Values, class Body>
void runTestOver(detail::TextRange name, const Values& values, Body&& body) {
  for (const auto& value : values) {
    using Value = detail::RemoveCvref<decltype(value)>;
    const detail::WrittenValue<Value> text{{&detail::WrittenValue<Value>::writeIt}, &value};
    runTest(detail::instanceName(name, '(', text, ')'), [&] { body(value); });
  }
}

/// A braced list of values: `runTestOver("square", {1, 2, 3}, body)`.
template <class T, std::size_t N, class Body>
void runTestOver(detail::TextRange name, const T (&values)[N], Body&& body) {
  for (const T& value : values) {
    const detail::WrittenValue<T> text{{&detail::WrittenValue<T>::writeIt}, &value};
    runTest(detail::instanceName(name, '(', text, ')'), [&] { body(value); });
  }
}

/// The integers from `first` up to, not including, `last`, as values of a
/// parameterised test.
template <class Integer>
struct Range {
  Integer first;
  Integer last;
  struct Iterator {
    Integer at;
    Integer operator*() const { return at; }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };
  [[nodiscard]] Iterator begin() const { return {first}; }
  [[nodiscard]] Iterator end() const { return {last < first ? first : last}; }
};

template <class Integer>
requires detail::isIntegral<Integer> Range<Integer> range(Integer first, Integer last) {
  return {first, last};
}

}  // namespace unittest

/// Holds at compile time; the condition is the message when it does not.
#define UNITTEST_STATIC_CHECK(...) static_assert(__VA_ARGS__, #__VA_ARGS__)
#define UNITTEST_STATIC_CHECK_FALSE(...) static_assert(!(__VA_ARGS__), "!(" #__VA_ARGS__ ")")

#ifndef UNITTEST_NO_SHORT_MACROS
#define STATIC_CHECK(...) UNITTEST_STATIC_CHECK(__VA_ARGS__)
#define STATIC_CHECK_FALSE(...) UNITTEST_STATIC_CHECK_FALSE(__VA_ARGS__)
#endif
