// Death tests: a statement that must end its process, run in a child
// process of its own so that the test goes on.
//
//   #include "harness/death.hpp"
//   CHECK_DIES(unittest::dies, "index 9", (void)checkedAt(v, 9));
//   CHECK_DIES(unittest::exitsWith(3), "", std::exit(3));
//   CHECK_DIES(unittest::killedBy(SIGABRT), "", std::abort());
//
// The second argument is matched against the child's standard error: a text
// that it must contain (the empty text matches anything) or a matcher
// (harness/matchers.hpp). The runtime's own fatal reports are deaths like
// any other: an exception that escapes the statement, a fatal signal, or
// the call-depth limit ends the child with status 1 after its report on
// standard error, so `exitsWith(1)` and "SIGSEGV" expect a crash. A
// statement that returns did not die. Made with fork: start no thread
// before a death test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "harness/decomposer.hpp"
#include "harness/matchers.hpp"

namespace unittest {

/// How the child must end.
struct Death {
  enum class Way : std::uint8_t { any, exitStatus, signal };
  Way way = Way::any;
  int number = 0;
};

/// Ends with a status other than 0, or by a signal.
inline constexpr Death dies{};
/// Ends by `exit(status)`.
constexpr Death exitsWith(int status) {
  return {Death::Way::exitStatus, status};
}
/// Ends by the signal `signal`; the runtime's fatal report ends with status
/// 1 instead, for the signals it reports.
constexpr Death killedBy(int signal) {
  return {Death::Way::signal, signal};
}

namespace detail {

struct DeathCheck {
  const char* file;
  Place place;
  const char* statement;
  bool endsTest;
};

/// How the child ended.
struct ChildEnd {
  bool returned = false;  ///< the statement returned
  bool threw = false;     ///< an exception left it (`ChildRules::peer` only)
  bool signalled = false;
  int number = 0;  ///< the exit status or the signal
  std::string standardError;
};

/// Who speaks for a crash in the child. The harness's runtime reports a
/// fatal signal or an escaping exception (status 1); a peer's death test
/// (GoogleTest) expects the signal itself to end the child, and an escaping
/// exception to be no death.
enum class ChildRules : std::uint8_t { runtime, peer };

/// Runs `statement(context)` in a child process and waits for its end.
[[nodiscard]] ChildEnd runInChild(void (*statement)(void*), void* context,
                                  ChildRules rules = ChildRules::runtime);

void judgeDeath(const DeathCheck& check, Death death, const ChildEnd& end, bool errorMatched,
                const std::string& errorExpected);

template <class M>
void checkDeath(const DeathCheck& check, Death death, const ChildEnd& end, const M& expected) {
  if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    const std::string_view text = expected;
    judgeDeath(check, death, end, end.standardError.find(text) != std::string::npos,
               "contains " + quoted(text));
  } else {
    judgeDeath(check, death, end, expected.matches(end.standardError), expected.describe());
  }
}

}  // namespace detail

}  // namespace unittest

#define UNITTEST_DETAIL_DIES(endsTest, death, expected, ...)                                \
  do {                                                                                      \
    static constexpr ::unittest::detail::DeathCheck unittestDeathCheck{                     \
        ::unittest::detail::fileOf(::runtime::SourceLocation::current()),                   \
        ::unittest::detail::placeOf(::runtime::SourceLocation::current()), #__VA_ARGS__,    \
        endsTest};                                                                          \
    auto unittestStatement = [&] { __VA_ARGS__; };                                          \
    const ::unittest::detail::ChildEnd unittestEnd = ::unittest::detail::runInChild(        \
        [](void* statement) { (*static_cast<decltype(unittestStatement)*>(statement))(); }, \
        &unittestStatement);                                                                \
    ::unittest::detail::checkDeath(unittestDeathCheck, death, unittestEnd, expected);       \
  } while (false)

/// The statement ends its process as `death` says, with standard error
/// matched by `expected`.
#define UNITTEST_CHECK_DIES(death, expected, ...) \
  UNITTEST_DETAIL_DIES(false, death, expected, __VA_ARGS__)
#define UNITTEST_REQUIRE_DIES(death, expected, ...) \
  UNITTEST_DETAIL_DIES(true, death, expected, __VA_ARGS__)

#ifndef UNITTEST_NO_SHORT_MACROS
#define CHECK_DIES(...) UNITTEST_CHECK_DIES(__VA_ARGS__)
#define REQUIRE_DIES(...) UNITTEST_REQUIRE_DIES(__VA_ARGS__)
#endif
