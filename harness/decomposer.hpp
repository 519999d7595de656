// What a check and an expectation run: the condition decomposed into its
// operands, evaluated once each, and the failure texts built only when it
// does not hold.
//
// A check's fixed record holds no pointer: its operand texts are places in
// the condition text, and the texts themselves reach the check as arguments.
// So a check needs no relocation when the program is loaded, and the record
// travels in registers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "harness/condition_text.hpp"
#include "harness/failure.hpp"
#include "harness/value_text.hpp"
#include "runtime/source_location.hpp"

namespace unittest::detail {

/// A line and a column.
struct Place {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

consteval Place placeOf(const runtime::SourceLocation& where) {
  return {static_cast<std::uint32_t>(where.line()), static_cast<std::uint32_t>(where.column())};
}

consteval const char* fileOf(const runtime::SourceLocation& where) {
  return where.file_name();
}

/// An operand's text as a place in the condition text.
struct TextSpan {
  std::uint16_t begin = 0;
  std::uint16_t length = 0;
};

/// What is fixed of one check when the program is built, in 16 bytes.
struct CheckRecord {
  std::uint32_t line = 0;
  std::uint16_t column = 0;
  Form form = Form::plain;
  bool leftLiteral = false;
  TextSpan left;
  TextSpan right;
  bool rightLiteral = false;
};

/// The longest condition text whose operand places a record can hold.
inline constexpr std::size_t longestCondition = UINT16_MAX;
/// Not constexpr: a call stops the build, with this name in the message.
void conditionTextLongerThan65535Bytes();

constexpr TextSpan spanOf(std::string_view condition, std::string_view part) {
  return {static_cast<std::uint16_t>(part.data() - condition.data()),
          static_cast<std::uint16_t>(part.size())};
}

/// The record of the check with the condition text `text`, written at `where`.
consteval CheckRecord checkRecord(std::string_view text, const runtime::SourceLocation& where) {
  const CheckTexts texts = splitCondition(text);
  CheckRecord record;
  record.line = static_cast<std::uint32_t>(where.line());
  if (text.size() > longestCondition) conditionTextLongerThan65535Bytes();
  record.column =
      static_cast<std::uint16_t>(where.column() < UINT16_MAX ? where.column() : UINT16_MAX);
  record.form = texts.form;
  if (texts.form != Form::plain) {
    record.left = spanOf(text, texts.left.text);
    record.leftLiteral = texts.left.literal;
  }
  if (texts.form == Form::equal || texts.form == Form::notEqual) {
    record.right = spanOf(text, texts.right.text);
    record.rightLiteral = texts.right.literal;
  }
  return record;
}

/// Whether a given text has the form of the C++ condition it stands for.
consteval bool sameForm(Form given, std::string_view code) {
  const Form codeForm = splitCondition(code).form;
  const auto compares = [](Form form) { return form == Form::equal || form == Form::notEqual; };
  return given == codeForm || (!compares(given) && !compares(codeForm) && given != Form::negation &&
                               codeForm != Form::negation);
}

/// The text of one operand of an evaluated condition, 0 the left one and 1
/// the right one; given to the failure step, which asks for it only after
/// the "Check failed" line. Null when no operand gets a line.
using OperandValueText = std::string (*)(const void* condition, int side);

/// Records a failed check and runs the failure step; `text` is the condition
/// text, which holds no null byte.
void failCheck(CheckRecord record, const char* text, const char* file, const void* evaluated,
               OperandValueText operandValue);

// The decomposed condition.

/// A comparison whose two operands have been evaluated.
template <class L, class R>
struct Comparison {
  const L& left;
  const R& right;
  bool holds;

  static std::string operandText(const void* erased, int side) {
    const auto& comparison = *static_cast<const Comparison*>(erased);
    return side == 0 ? valueText(comparison.left) : valueText(comparison.right);
  }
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

  // The condition `!a` failed, so `a` held: its value is the negation.
  static std::string operandText(const void* erased, int /*side*/) {
    const auto& operand = *static_cast<const Operand*>(erased);
    if constexpr (requires { !operand.value; }) {
      return valueText(!operand.value);
    } else {
      return {};
    }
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
void check(CheckRecord record, const char* text, const char* file,
           const Comparison<L, R>& comparison) {
  if (comparison.holds) [[likely]]
    return;
  failCheck(record, text, file, &comparison, &Comparison<L, R>::operandText);
}

template <class L>
void check(CheckRecord record, const char* text, const char* file, const Operand<L>& condition) {
  if (static_cast<bool>(condition.value)) [[likely]]
    return;
  // Only a negation shows its operand.
  failCheck(record, text, file, &condition,
            record.form == Form::negation ? &Operand<L>::operandText : nullptr);
}

// Expectations.

/// What went wrong with an expectation.
enum class ExpectationFault : std::uint8_t { noException, otherException };

/// Records a failed expectation and runs the failure step.
void failExpectation(const char* file, Place place, ExpectationFault fault);

/// Runs an expectation's body, which must raise `Kind` or a kind derived from it.
template <class Kind>
struct Expectation {
  const char* file;
  Place place;

  // The failure step of a body that raised nothing runs inside the guard: an
  // exception that a reporter raises there is judged like the body's own.
  template <std::invocable Body>
  void operator->*(Body&& body) const {
    try {
      std::forward<Body>(body)();
      failExpectation(file, place, ExpectationFault::noException);
    } catch (const Kind&) {
      return;
    } catch (...) {
      failExpectation(file, place, ExpectationFault::otherException);
    }
  }
};

}  // namespace unittest::detail
