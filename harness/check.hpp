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
// the condition (or the text given to CHECK_AS), split into operand texts by
// `splitCondition`. The condition is decomposed with expression templates,
// so each operand is evaluated once. Conditions with `&&`, `||` or `?:` at
// the top level need an extra pair of parentheses. A negation's operand line
// shows the operand's truth value. The preprocessor joins a condition
// written over several lines into one, and the position is where CHECK
// starts: give a multi-line text with CHECK_AS.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "harness/run_state.hpp"
#include "runtime/source_location.hpp"

namespace unittest::detail {

/// The four forms of a condition.
enum class Form : std::uint8_t { plain, equal, notEqual, negation };

struct OperandText {
  std::string_view text;
  bool literal = false;
};

/// The texts of one check, split from its condition text.
struct CheckTexts {
  std::string_view condition;
  Form form = Form::plain;
  OperandText left;
  OperandText right;
};

constexpr bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr bool isWordChar(char c) noexcept {
  return isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// The length of the quoted literal at the start of `text` (a string or a
/// character literal, with an encoding prefix, raw or not, and a user-defined
/// suffix), or 0 when `text` does not start with one.
constexpr std::size_t quotedLiteralLength(std::string_view text) noexcept {
  std::size_t i = 0;
  for (std::string_view prefix : {"u8", "u", "U", "L"}) {
    if (text.starts_with(prefix)) {
      i = prefix.size();
      break;
    }
  }
  const bool raw = i < text.size() && text[i] == 'R';
  if (raw) ++i;
  if (i >= text.size() || (text[i] != '"' && (raw || text[i] != '\''))) return 0;
  const char quote = text[i];
  if (raw) {
    const std::size_t open = text.find('(', i);
    if (open == std::string_view::npos) return 0;
    const std::string_view delimiter = text.substr(i + 1, open - i - 1);
    std::size_t close = open;
    const auto endsHere = [&](std::size_t at) {
      return text.substr(at + 1, delimiter.size()) == delimiter &&
             at + 1 + delimiter.size() < text.size() && text[at + 1 + delimiter.size()] == '"';
    };
    do {
      close = text.find(')', close + 1);
      if (close == std::string_view::npos) return 0;
    } while (!endsHere(close));
    i = close + delimiter.size() + 2;
  } else {
    for (++i; i < text.size() && text[i] != quote; ++i) {
      if (text[i] == '\\') ++i;
    }
    if (i >= text.size()) return 0;
    ++i;
  }
  while (i < text.size() && isWordChar(text[i])) ++i;  // a user-defined suffix
  return i;
}

/// Whether `text` is one string literal or several that the compiler joins.
constexpr bool isTextLiteral(std::string_view text) noexcept {
  if (text.empty()) return false;
  while (!text.empty()) {
    const std::size_t length = quotedLiteralLength(text);
    if (length == 0) return false;
    text = trim(text.substr(length));
  }
  return true;
}

/// Whether `text` is a number: digits, letters of bases and suffixes, a
/// point, digit separators, and a sign only in front or after an exponent.
constexpr bool isNumberLiteral(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || !isDigit(text.front())) return false;
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : '\0';
    const bool exponentSign = (c == '-' || c == '+') && (hex ? before == 'p' || before == 'P'
                                                             : before == 'e' || before == 'E');
    if (!isWordChar(c) && c != '.' && c != '\'' && !exponentSign) return false;
  }
  return true;
}

/// Whether `text` is a literal: a number, a string or character literal, or
/// `true`, `false` or `nullptr`.
constexpr bool isLiteral(std::string_view text) noexcept {
  if (text == "true" || text == "false" || text == "nullptr") return true;
  return isNumberLiteral(text) || isTextLiteral(text);
}

/// The position of the first `==` or `!=` outside brackets and quotes, and
/// its form; `plain` when there is none.
struct TopLevelComparison {
  std::size_t at = std::string_view::npos;
  Form form = Form::plain;
};

constexpr TopLevelComparison findComparison(std::string_view text) noexcept {
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    const bool digitSeparator = c == '\'' && i > 0 && isWordChar(text[i - 1]);
    if ((c == '"' || c == '\'') && !digitSeparator)
      quote = c;
    else if (c == '(' || c == '[' || c == '{')
      ++depth;
    else if (c == ')' || c == ']' || c == '}')
      --depth;
    else if (depth == 0 && i + 1 < text.size() && text[i + 1] == '=' &&
             (i + 2 == text.size() || text[i + 2] != '=')) {
      const bool afterOperator =
          i > 0 && std::string_view("=!<>").find(text[i - 1]) != std::string_view::npos;
      if (c == '=' && !afterOperator) return {i, Form::equal};
      if (c == '!') return {i, Form::notEqual};
    }
  }
  return {};
}

/// The operand of a leading `not` or `!`, or the empty view.
constexpr std::string_view negatedOperand(std::string_view text) noexcept {
  if (text.starts_with("!") && !text.starts_with("!=")) return text.substr(1);
  if (text.starts_with("not") && text.size() > 3 && (isSpace(text[3]) || text[3] == '('))
    return text.substr(3);
  return {};
}

constexpr OperandText operand(std::string_view text) noexcept {
  const std::string_view trimmed = trim(text);
  return {trimmed, isLiteral(trimmed)};
}

/// Splits a condition text into its form and operand texts.
constexpr CheckTexts splitCondition(std::string_view condition) {
  const std::string_view text = trim(condition);
  const TopLevelComparison comparison = findComparison(text);
  if (comparison.form != Form::plain) {
    return {condition, comparison.form, operand(text.substr(0, comparison.at)),
            operand(text.substr(comparison.at + 2))};
  }
  const std::string_view negated = negatedOperand(text);
  if (!negated.empty()) return {condition, Form::negation, operand(negated), {}};
  return {condition, Form::plain, {}, {}};
}

// Text of an operand's value.

template <class T>
concept HasToString = requires(const T& value) {
  { toString(value) } -> std::convertible_to<std::string>;
};

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

/// The shortest decimal text that reads back as `value`.
std::string floatText(double value);
/// "nil", or the address in hexadecimal.
std::string pointerText(const volatile void* pointer);

/// What `write` writes of `value` to a stream; out of line, so that this
/// header needs no stream header.
std::string streamedText(const void* value, void (*write)(std::ostream&, const void*));

template <class T>
std::string valueText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return floatText(static_cast<double>(value));
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_null_pointer_v<T>) {
    return "nil";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if constexpr (std::is_pointer_v<T>) {
      if (value == nullptr) return "nil";
    }
    return std::string(std::string_view(value));
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    return pointerText(reinterpret_cast<const volatile void*>(value));
  } else if constexpr (std::is_pointer_v<T>) {
    return pointerText(value);
  } else if constexpr (HasToString<T>) {
    return toString(value);
  } else if constexpr (Streamable<T>) {
    return streamedText(&value, [](std::ostream& out, const void* erased) {
      out << *static_cast<const T*>(erased);
    });
  } else {
    return "(no text form)";
  }
}

/// Records a failed check and runs the failure step.
void failCheck(const CheckTexts& texts, const runtime::SourceLocation& where,
               const std::string& leftValue, const std::string& rightValue);

// The decomposed condition.

/// A comparison whose two operands have been evaluated.
template <class L, class R>
struct Comparison {
  const L& left;
  const R& right;
  bool holds;
};

/// The left operand of a comparison, or the whole condition.
template <class L>
struct Operand {
  const L& value;

  // Inequality is the negation of equality; no separate operator is used.
  template <class R>
  constexpr Comparison<L, R> operator==(const R& right) const {
    return {value, right, static_cast<bool>(value == right)};
  }
  template <class R>
  constexpr Comparison<L, R> operator!=(const R& right) const {
    return {value, right, !static_cast<bool>(value == right)};
  }
  template <class R>
  constexpr Comparison<L, R> operator<(const R& right) const {
    return {value, right, static_cast<bool>(value < right)};
  }
  template <class R>
  constexpr Comparison<L, R> operator<=(const R& right) const {
    return {value, right, static_cast<bool>(value <= right)};
  }
  template <class R>
  constexpr Comparison<L, R> operator>(const R& right) const {
    return {value, right, static_cast<bool>(value > right)};
  }
  template <class R>
  constexpr Comparison<L, R> operator>=(const R& right) const {
    return {value, right, static_cast<bool>(value >= right)};
  }
};

/// The start of a decomposition: `Decomposer{} <= a == b`.
struct Decomposer {
  template <class L>
  constexpr Operand<L> operator<=(const L& value) const noexcept {
    return {value};
  }
};

template <class L, class R>
void check(const CheckTexts& texts, const runtime::SourceLocation& where,
           const Comparison<L, R>& comparison) {
  if (comparison.holds) [[likely]]
    return;
  failCheck(texts, where, texts.left.literal ? std::string() : valueText(comparison.left),
            texts.right.literal ? std::string() : valueText(comparison.right));
}

template <class L>
void check(const CheckTexts& texts, const runtime::SourceLocation& where,
           const Operand<L>& condition) {
  if (static_cast<bool>(condition.value)) [[likely]]
    return;
  // The condition `!a` failed, so `a` held: its value is the negation.
  std::string operandValue;
  if constexpr (requires { !condition.value; }) {
    if (texts.form == Form::negation && !texts.left.literal)
      operandValue = valueText(!condition.value);
  }
  failCheck(texts, where, operandValue, {});
}

/// Whether a given text has the form of the C++ condition it stands for.
consteval bool sameForm(const CheckTexts& given, const CheckTexts& code) {
  const bool givenCompares = given.form == Form::equal || given.form == Form::notEqual;
  const bool codeCompares = code.form == Form::equal || code.form == Form::notEqual;
  return given.form == code.form || (!givenCompares && !codeCompares &&
                                     given.form != Form::negation && code.form != Form::negation);
}

// Expectations.

/// Records a failed expectation and runs the failure step.
void failExpectation(const runtime::SourceLocation& where, std::string_view what);

/// Runs an expectation's body, which must raise `Kind` or a kind derived from it.
template <class Kind>
struct Expectation {
  runtime::SourceLocation where;

  template <std::invocable Body>
  void operator->*(Body&& body) const {
    try {
      std::forward<Body>(body)();
    } catch (const Kind&) {
      return;
    } catch (...) {
      failExpectation(where, "Expect Failed, unexpected exception was thrown.");
      return;
    }
    failExpectation(where, "Expect Failed, no exception was thrown.");
  }
};

}  // namespace unittest::detail

// Every macro has a prefixed spelling; the short ones are left out when the
// program defines UNITTEST_NO_SHORT_MACROS before including the harness, for
// programs that use another library's CHECK.

/// Checks `condition`, shown as written.
#define UNITTEST_CHECK(...) UNITTEST_DETAIL_CHECK(#__VA_ARGS__, #__VA_ARGS__, __VA_ARGS__)

/// Checks `condition`, shown as `text`, a string literal of the same form
/// (a comparison, a negation or anything else) as the condition.
#define UNITTEST_CHECK_AS(text, ...) UNITTEST_DETAIL_CHECK(text, #__VA_ARGS__, __VA_ARGS__)

// `<=` binds tighter than `==` and `!=`, so it takes the left operand alone;
// the warning about that precedence is what the decomposition relies on.
// clang-format off
#define UNITTEST_DETAIL_CHECK(text, codeText, ...)                                               \
  do {                                                                                           \
    static constexpr ::unittest::detail::CheckTexts unittestTexts =                              \
        ::unittest::detail::splitCondition(text);                                                \
    static_assert(::unittest::detail::sameForm(unittestTexts,                                    \
                                               ::unittest::detail::splitCondition(codeText)),    \
                  "the check's text and its condition differ in form");                          \
    static constexpr ::runtime::SourceLocation unittestWhere =                                   \
        ::runtime::SourceLocation::current();                                                    \
    _Pragma("GCC diagnostic push")                                                               \
    _Pragma("GCC diagnostic ignored \"-Wparentheses\"")                                          \
    ::unittest::detail::check(unittestTexts, unittestWhere,                                      \
                              ::unittest::detail::Decomposer{} <= __VA_ARGS__);                  \
    _Pragma("GCC diagnostic pop")                                                                \
  } while (false)
// clang-format on

/// Expects the block that follows to raise `Kind` or a kind derived from it:
///   UNITTEST_EXPECT(runtime::UnpackDefect) { (void)empty.get(); };
#define UNITTEST_EXPECT(...) \
  ::unittest::detail::Expectation<__VA_ARGS__>{::runtime::SourceLocation::current()}->*[&]()

#ifndef UNITTEST_NO_SHORT_MACROS
// Spelled out rather than forwarded: a forwarded condition would be
// macro-expanded before it is turned into its text.
#define CHECK(...) UNITTEST_DETAIL_CHECK(#__VA_ARGS__, #__VA_ARGS__, __VA_ARGS__)
#define CHECK_AS(text, ...) UNITTEST_DETAIL_CHECK(text, #__VA_ARGS__, __VA_ARGS__)
#define EXPECT(...) UNITTEST_EXPECT(__VA_ARGS__)
#endif
