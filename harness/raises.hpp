// Checks of what an expression raises:
//
//   CHECK_RAISES(parse("("));                          // anything
//   CHECK_RAISES_AS(ParseError, parse("("));           // that kind or one derived from it
//   CHECK_RAISES_WITH("unbalanced", parse("("));       // a message equal to a text
//   CHECK_RAISES_WITH(startsWith("un"), parse("("));   // or matched (harness/matchers.hpp)
//   CHECK_RAISES_MATCHING(ParseError, startsWith("un"), parse("("));
//   CHECK_NO_RAISE(parse("()"));
//
// A failure names the expression, what was expected, and what it raised:
// its kind and message, or nothing. The REQUIRE_ spellings end the test.
// The expression comes last, so that commas in it need no parentheses.
#pragma once

#include <cstdint>

#include "harness/condition_text.hpp"
#include "harness/decomposer.hpp"
#include "harness/value_text.hpp"
#include "runtime/source_location.hpp"

namespace unittest::detail {

/// What a check of a raise asks for.
enum class RaiseWant : std::uint8_t { any, kind, message, kindAndMessage, nothing };

/// What is fixed of one such check.
struct RaiseCheck {
  const char* file;
  Place place;
  const char* expression;
  const char* kind;     ///< the expected kind as written, or empty
  const char* matcher;  ///< the message's text or matcher as written, or empty
  RaiseWant want;
  bool endsTest;
};

/// Writes what a message is expected to be, for the failure's "expected" line.
using MessageDescription = void (*)(const void* matcher, ValueText& out);

/// Records the failure of `check`; called in the handler of what the
/// expression raised (`raised`), or after it raised nothing. A requirement
/// ends the test; an end of the test raised inside the expression goes on.
void failRaise(const RaiseCheck& check, bool raised, const void* matcher = nullptr,
               MessageDescription describe = nullptr);

/// In a handler: the message of the exception being handled. An end of the
/// test (a failed requirement inside the expression) goes on instead.
[[nodiscard]] TextRange raisedMessage();

/// How a message is matched: a text by equality; a matcher of
/// harness/matchers.hpp by its specialisation there.
template <class M>
struct MessageMatch;

template <class M>
requires requires(const M& text) {
  TextRange(text);
}
struct MessageMatch<M> {
  static bool matches(const M& text, TextRange message) { return TextRange(text) == message; }
  static void describe(const void* text, ValueText& out) {
    const TextRange range(*static_cast<const M*>(text));
    appendCText(out, "equals ");
    appendQuoted(out, range.data(), range.size());
  }
};

template <class M>
void checkMessage(const RaiseCheck& check, const M& matcher) {
  if (!MessageMatch<M>::matches(matcher, raisedMessage()))
    failRaise(check, true, &matcher, &MessageMatch<M>::describe);
}

}  // namespace unittest::detail

#define UNITTEST_DETAIL_RAISE_CHECK(want, endsTest, kind, matcher, expression)               \
  static constexpr ::unittest::detail::RaiseCheck unittestRaiseCheck {                       \
    ::unittest::detail::fileOf(::runtime::SourceLocation::current()),                        \
        ::unittest::detail::placeOf(::runtime::SourceLocation::current()), expression, kind, \
        matcher, ::unittest::detail::RaiseWant::want, endsTest                               \
  }

#define UNITTEST_DETAIL_RAISES(endsTest, ...)                         \
  do {                                                                \
    UNITTEST_DETAIL_RAISE_CHECK(any, endsTest, "", "", #__VA_ARGS__); \
    try {                                                             \
      static_cast<void>(__VA_ARGS__);                                 \
    } catch (...) {                                                   \
      static_cast<void>(::unittest::detail::raisedMessage());         \
      break;                                                          \
    }                                                                 \
    ::unittest::detail::failRaise(unittestRaiseCheck, false);         \
  } while (false)

#define UNITTEST_DETAIL_RAISES_AS(endsTest, Kind, ...)                    \
  do {                                                                    \
    UNITTEST_DETAIL_RAISE_CHECK(kind, endsTest, #Kind, "", #__VA_ARGS__); \
    try {                                                                 \
      static_cast<void>(__VA_ARGS__);                                     \
    } catch (const Kind&) {                                               \
      break;                                                              \
    } catch (...) {                                                       \
      ::unittest::detail::failRaise(unittestRaiseCheck, true);            \
      break;                                                              \
    }                                                                     \
    ::unittest::detail::failRaise(unittestRaiseCheck, false);             \
  } while (false)

#define UNITTEST_DETAIL_RAISES_WITH(endsTest, matcher, ...)                     \
  do {                                                                          \
    UNITTEST_DETAIL_RAISE_CHECK(message, endsTest, "", #matcher, #__VA_ARGS__); \
    try {                                                                       \
      static_cast<void>(__VA_ARGS__);                                           \
    } catch (...) {                                                             \
      ::unittest::detail::checkMessage(unittestRaiseCheck, matcher);            \
      break;                                                                    \
    }                                                                           \
    ::unittest::detail::failRaise(unittestRaiseCheck, false);                   \
  } while (false)

#define UNITTEST_DETAIL_RAISES_MATCHING(endsTest, Kind, matcher, ...)                     \
  do {                                                                                    \
    UNITTEST_DETAIL_RAISE_CHECK(kindAndMessage, endsTest, #Kind, #matcher, #__VA_ARGS__); \
    try {                                                                                 \
      static_cast<void>(__VA_ARGS__);                                                     \
    } catch (const Kind&) {                                                               \
      ::unittest::detail::checkMessage(unittestRaiseCheck, matcher);                      \
      break;                                                                              \
    } catch (...) {                                                                       \
      ::unittest::detail::failRaise(unittestRaiseCheck, true);                            \
      break;                                                                              \
    }                                                                                     \
    ::unittest::detail::failRaise(unittestRaiseCheck, false);                             \
  } while (false)

#define UNITTEST_DETAIL_NO_RAISE(endsTest, ...)                           \
  do {                                                                    \
    UNITTEST_DETAIL_RAISE_CHECK(nothing, endsTest, "", "", #__VA_ARGS__); \
    try {                                                                 \
      static_cast<void>(__VA_ARGS__);                                     \
    } catch (...) {                                                       \
      ::unittest::detail::failRaise(unittestRaiseCheck, true);            \
    }                                                                     \
  } while (false)

/// The expression raises anything.
#define UNITTEST_CHECK_RAISES(...) UNITTEST_DETAIL_RAISES(false, __VA_ARGS__)
/// The expression raises `Kind` or a kind derived from it.
#define UNITTEST_CHECK_RAISES_AS(Kind, ...) UNITTEST_DETAIL_RAISES_AS(false, Kind, __VA_ARGS__)
/// The expression raises something whose message equals a text or matches a matcher.
#define UNITTEST_CHECK_RAISES_WITH(matcher, ...) \
  UNITTEST_DETAIL_RAISES_WITH(false, matcher, __VA_ARGS__)
/// The expression raises `Kind` (or derived) with a message the matcher matches.
#define UNITTEST_CHECK_RAISES_MATCHING(Kind, matcher, ...) \
  UNITTEST_DETAIL_RAISES_MATCHING(false, Kind, matcher, __VA_ARGS__)
/// The expression raises nothing.
#define UNITTEST_CHECK_NO_RAISE(...) UNITTEST_DETAIL_NO_RAISE(false, __VA_ARGS__)

#define UNITTEST_REQUIRE_RAISES(...) UNITTEST_DETAIL_RAISES(true, __VA_ARGS__)
#define UNITTEST_REQUIRE_RAISES_AS(Kind, ...) UNITTEST_DETAIL_RAISES_AS(true, Kind, __VA_ARGS__)
#define UNITTEST_REQUIRE_RAISES_WITH(matcher, ...) \
  UNITTEST_DETAIL_RAISES_WITH(true, matcher, __VA_ARGS__)
#define UNITTEST_REQUIRE_RAISES_MATCHING(Kind, matcher, ...) \
  UNITTEST_DETAIL_RAISES_MATCHING(true, Kind, matcher, __VA_ARGS__)
#define UNITTEST_REQUIRE_NO_RAISE(...) UNITTEST_DETAIL_NO_RAISE(true, __VA_ARGS__)

#ifndef UNITTEST_NO_SHORT_MACROS
#define CHECK_RAISES(...) UNITTEST_CHECK_RAISES(__VA_ARGS__)
#define CHECK_RAISES_AS(...) UNITTEST_CHECK_RAISES_AS(__VA_ARGS__)
#define CHECK_RAISES_WITH(...) UNITTEST_CHECK_RAISES_WITH(__VA_ARGS__)
#define CHECK_RAISES_MATCHING(...) UNITTEST_CHECK_RAISES_MATCHING(__VA_ARGS__)
#define CHECK_NO_RAISE(...) UNITTEST_CHECK_NO_RAISE(__VA_ARGS__)
#define REQUIRE_RAISES(...) UNITTEST_REQUIRE_RAISES(__VA_ARGS__)
#define REQUIRE_RAISES_AS(...) UNITTEST_REQUIRE_RAISES_AS(__VA_ARGS__)
#define REQUIRE_RAISES_WITH(...) UNITTEST_REQUIRE_RAISES_WITH(__VA_ARGS__)
#define REQUIRE_RAISES_MATCHING(...) UNITTEST_REQUIRE_RAISES_MATCHING(__VA_ARGS__)
#define REQUIRE_NO_RAISE(...) UNITTEST_REQUIRE_NO_RAISE(__VA_ARGS__)
#endif
