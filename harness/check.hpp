// Checks and expectations.
//
//   CHECK(find("abc", 'c').get() == 2);
//   CHECK_AS("none(int).isNone", options::none<std::int64_t>().isNone());
//   EXPECT(runtime::UnpackDefect) { (void)options::none<std::int64_t>().get(); };
//
// A check that fails records its position and condition text and, for
// `a == b`, `a != b` and `!a` (or `not a`), one line per operand that is not
// a literal: "<operand text> was <value>". The body goes on after a failure.
//
// Every text is fixed at compile time: the condition text is the source of
// the condition (or the text given to CHECK_AS), split into operand texts
// once per check. The condition is decomposed with expression templates,
// so each operand is evaluated once. Conditions with `&&`, `||` or `?:` at
// the top level need an extra pair of parentheses. A negation's operand line
// shows the operand's truth value. The preprocessor joins a condition
// written over several lines into one, and the position is where CHECK
// starts: give a multi-line text with CHECK_AS.
//
// Every macro has a prefixed spelling; the short ones are left out when the
// program defines UNITTEST_NO_SHORT_MACROS before including the harness, for
// programs that use another library's CHECK.
#pragma once

#include "harness/decomposer.hpp"  // IWYU pragma: export
#include "runtime/source_location.hpp"

/// Checks `condition`, shown as written.
#define UNITTEST_CHECK(...) UNITTEST_DETAIL_CHECK(#__VA_ARGS__, __VA_ARGS__)

/// Checks `condition`, shown as `text`, a string literal of the same form
/// (a comparison, a negation or anything else) as the condition.
#define UNITTEST_CHECK_AS(text, ...) UNITTEST_DETAIL_CHECK_AS(text, #__VA_ARGS__, __VA_ARGS__)

/// Checks `condition` as UNITTEST_CHECK does; when it fails, the test ends
/// there, FAILED, and the next test runs.
#define UNITTEST_REQUIRE(...) UNITTEST_DETAIL_REQUIRE(#__VA_ARGS__, __VA_ARGS__)

/// UNITTEST_CHECK_AS that ends the test when it fails.
#define UNITTEST_REQUIRE_AS(text, ...) UNITTEST_DETAIL_REQUIRE_AS(text, #__VA_ARGS__, __VA_ARGS__)

/// Expects the block that follows to raise `Kind` or a kind derived from it:
///   UNITTEST_EXPECT(runtime::UnpackDefect) { (void)empty.get(); };
#define UNITTEST_EXPECT(...)                                             \
  ::unittest::detail::Expectation<__VA_ARGS__>{                          \
      ::unittest::detail::fileOf(::runtime::SourceLocation::current()),  \
      ::unittest::detail::placeOf(::runtime::SourceLocation::current())} \
          ->*[&]()

// `<=` binds tighter than `==` and `!=`, so it takes the left operand alone;
// the warning about that precedence is what the decomposition relies on.
// clang-format off
#define UNITTEST_DETAIL_CHECK(text, ...) UNITTEST_DETAIL_TEST(false, text, __VA_ARGS__)
#define UNITTEST_DETAIL_CHECK_AS(text, codeText, ...)                                            \
  UNITTEST_DETAIL_TEST_AS(false, text, codeText, __VA_ARGS__)
#define UNITTEST_DETAIL_REQUIRE(text, ...) UNITTEST_DETAIL_TEST(true, text, __VA_ARGS__)
#define UNITTEST_DETAIL_REQUIRE_AS(text, codeText, ...)                                          \
  UNITTEST_DETAIL_TEST_AS(true, text, codeText, __VA_ARGS__)

#define UNITTEST_DETAIL_TEST(endsTest, text, ...)                                                \
  do {                                                                                           \
    UNITTEST_DETAIL_RUN_CHECK(endsTest, text, __VA_ARGS__);                                      \
  } while (false)

#define UNITTEST_DETAIL_TEST_AS(endsTest, text, codeText, ...)                                   \
  do {                                                                                           \
    static_assert(::unittest::detail::sameForm(                                                  \
                      ::unittest::detail::checkRecord(text, ::runtime::SourceLocation::current()) \
                          .form(),                                                               \
                      codeText),                                                                 \
                  "the check's text and its condition differ in form");                          \
    UNITTEST_DETAIL_RUN_CHECK(endsTest, text, __VA_ARGS__);                                      \
  } while (false)

// The failure's call, and its constants, only where the condition fails; a
// conditional, which no operand type can overload and which costs a
// compiler's warnings less than `||`.
#define UNITTEST_DETAIL_RUN_CHECK(endsTest, text, ...)                                            \
    _Pragma("GCC diagnostic push")                                                               \
    _Pragma("GCC diagnostic ignored \"-Wparentheses\"")                                          \
    ::unittest::detail::passes(::unittest::detail::Decomposer{} <= __VA_ARGS__) ? void() :     \
        ::unittest::detail::failKeptCheck(                                                      \
             ::unittest::detail::checkRecord(text, ::runtime::SourceLocation::current()), text,  \
             ::unittest::detail::fileOf(::runtime::SourceLocation::current()), endsTest);    \
    _Pragma("GCC diagnostic pop")
// clang-format on

#ifndef UNITTEST_NO_SHORT_MACROS
// Spelled out rather than forwarded: a forwarded condition would be
// macro-expanded before it is turned into its text.
#define CHECK(...) UNITTEST_DETAIL_CHECK(#__VA_ARGS__, __VA_ARGS__)
#define CHECK_AS(text, ...) UNITTEST_DETAIL_CHECK_AS(text, #__VA_ARGS__, __VA_ARGS__)
#define REQUIRE(...) UNITTEST_DETAIL_REQUIRE(#__VA_ARGS__, __VA_ARGS__)
#define REQUIRE_AS(text, ...) UNITTEST_DETAIL_REQUIRE_AS(text, #__VA_ARGS__, __VA_ARGS__)
#define EXPECT(...) UNITTEST_EXPECT(__VA_ARGS__)
#endif
