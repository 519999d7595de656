// A peer's decomposed condition: `check(a == b)` evaluates each operand once
// and keeps both values for the failure's lines, "<operand> was <value>",
// with the operand texts split from the condition's text as the harness's
// own checks split them. A string literal may stand on either side.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/compat/common/report.hpp"
#include "harness/condition_text.hpp"
#include "harness/value_buffer.hpp"

namespace unittest::compat {

/// A condition that failed: its operands' value texts.
struct Evaluated {
  std::string left;
  std::string right;
  bool binary = false;
};

template <class T>
std::string textOf(const T& value) {
  if constexpr (std::is_array_v<T> &&
                std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
    return std::string(value);
  } else {
    return detail::valueText(value);
  }
}

template <class L, class R>
struct Binary {
  bool holds;
  const L& left;
  const R& right;
  [[nodiscard]] bool passes() const { return holds; }
  [[nodiscard]] Evaluated texts() const { return {textOf(left), textOf(right), true}; }
};

// Comparisons of mixed signedness are the user's, as in the peers.
#define UNITTEST_COMPAT_OPERATOR(op)                                   \
  template <class R>                                                   \
  friend Binary<L, R> operator op(Operand&& operand, const R& right) { \
    _Pragma("GCC diagnostic push");                                    \
    _Pragma("GCC diagnostic ignored \"-Wsign-compare\"");              \
    const bool holds = static_cast<bool>(operand.value op right);      \
    _Pragma("GCC diagnostic pop");                                     \
    return {holds, operand.value, right};                              \
  }

template <class L>
struct Operand {
  const L& value;
  UNITTEST_COMPAT_OPERATOR(==)
  UNITTEST_COMPAT_OPERATOR(!=)
  UNITTEST_COMPAT_OPERATOR(<)
  UNITTEST_COMPAT_OPERATOR(<=)
  UNITTEST_COMPAT_OPERATOR(>)
  UNITTEST_COMPAT_OPERATOR(>=)
  [[nodiscard]] bool passes() const {
    if constexpr (requires { static_cast<bool>(value); }) {
      return static_cast<bool>(value);
    } else {
      return false;
    }
  }
  [[nodiscard]] Evaluated texts() const { return {textOf(value), {}, false}; }
};
#undef UNITTEST_COMPAT_OPERATOR

struct Decomposer {
  template <class L>
  friend Operand<L> operator<=(Decomposer&& /*start*/, const L& value) {
    return {value};
  }
};

/// Reports a condition that did not come out as `expected` (false for a
/// peer's CHECK_FALSE).
void failCondition(const runtime::SourceLocation& where, const char* text,
                   const Evaluated& evaluated, bool expected, bool fatal);

/// Checks a decomposed condition while its operands live; the value texts
/// are made only when it fails.
template <class Condition>
void check(const Condition& condition, const runtime::SourceLocation& where, const char* text,
           bool expected, bool fatal) {
  if (condition.passes() != expected)
    failCondition(where, text, condition.texts(), expected, fatal);
}
/// Reports an exception that left a condition's operands.
void failOperands(const runtime::SourceLocation& where, const char* text, bool fatal);

}  // namespace unittest::compat

// Evaluates a peer's condition and reports it when it does not come out as
// `expected`; an exception in it is a failure, and the test goes on unless
// the check is fatal. The harness's own end of a test passes through.
#define UNITTEST_COMPAT_CONDITION(expected, fatal, text, ...)                                 \
  do {                                                                                        \
    try {                                                                                     \
      _Pragma("GCC diagnostic push");                                                         \
      _Pragma("GCC diagnostic ignored \"-Wparentheses\"");                                    \
      ::unittest::compat::check((::unittest::compat::Decomposer{} <= __VA_ARGS__),            \
                                ::runtime::SourceLocation::current(), text, expected, fatal); \
      _Pragma("GCC diagnostic pop");                                                          \
    } catch (...) {                                                                           \
      if (::unittest::compat::endingTest()) throw;                                            \
      ::unittest::compat::failOperands(::runtime::SourceLocation::current(), text, fatal);    \
    }                                                                                         \
  } while (false)
