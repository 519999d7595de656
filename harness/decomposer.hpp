// What a check and an expectation run: the condition decomposed into its
// operands, evaluated once each, and the failure texts built only when it
// does not hold.
//
// A check's fixed record holds no pointer: its operand texts are places in
// the condition text, and the texts themselves reach the check as arguments.
// So a check needs no relocation when the program is loaded, and the record
// travels in registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harness/condition_text.hpp"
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

/// What is fixed of one check when the program is built: two integers, so
/// that even an unoptimised build passes it as two constants in registers.
/// `position`: line (bits 0-31), column (32-47), form (48-55), literal
/// operands (56: left, 57: right). `operands`: left begin and length, right
/// begin and length, 16 bits each.
struct CheckRecord {
  std::uint64_t position = 0;
  std::uint64_t operands = 0;

  [[nodiscard]] constexpr std::uint32_t line() const noexcept {
    return static_cast<std::uint32_t>(position);
  }
  [[nodiscard]] constexpr std::uint32_t column() const noexcept {
    return static_cast<std::uint16_t>(position >> 32U);
  }
  [[nodiscard]] constexpr Form form() const noexcept {
    return static_cast<Form>(static_cast<std::uint8_t>(position >> 48U));
  }
  [[nodiscard]] constexpr bool leftLiteral() const noexcept {
    return ((position >> 56U) & 1U) != 0;
  }
  [[nodiscard]] constexpr bool rightLiteral() const noexcept {
    return ((position >> 57U) & 1U) != 0;
  }
  [[nodiscard]] constexpr TextSpan left() const noexcept { return span(0); }
  [[nodiscard]] constexpr TextSpan right() const noexcept { return span(32); }

 private:
  [[nodiscard]] constexpr TextSpan span(unsigned shift) const noexcept {
    return {static_cast<std::uint16_t>(operands >> shift),
            static_cast<std::uint16_t>(operands >> (shift + 16U))};
  }
};

/// The longest condition text whose operand places a record can hold.
inline constexpr std::size_t longestCondition = UINT16_MAX;
/// Not constexpr: a call stops the build, with this name in the message.
void conditionTextLongerThan65535Bytes();

/// A part of the condition text as its begin and length, 16 bits each.
constexpr std::uint64_t spanBits(TextRange condition, TextRange part) {
  return static_cast<std::uint64_t>(part.data() - condition.data()) |
         static_cast<std::uint64_t>(part.size()) << 16U;
}

/// The record of the check with the condition text `text`, written at `where`.
consteval CheckRecord checkRecord(TextRange text, const runtime::SourceLocation& where) {
  if (text.size() > longestCondition) conditionTextLongerThan65535Bytes();
  const CheckTexts texts = splitCondition(text);
  const std::uint64_t column = where.column() < UINT16_MAX ? where.column() : UINT16_MAX;
  std::uint64_t position =
      where.line() | column << 32U | std::uint64_t{static_cast<std::uint8_t>(texts.form)} << 48U;
  std::uint64_t operands = 0;
  if (texts.form != Form::plain) {
    operands |= spanBits(text, texts.left.text);
    if (texts.left.literal) position |= std::uint64_t{1} << 56U;
  }
  if (texts.form == Form::equal || texts.form == Form::notEqual) {
    operands |= spanBits(text, texts.right.text) << 32U;
    if (texts.right.literal) position |= std::uint64_t{1} << 57U;
  }
  return {position, operands};
}

/// Whether a given text has the form of the C++ condition it stands for.
consteval bool sameForm(Form given, TextRange code) {
  const Form codeForm = splitCondition(code).form;
  const auto compares = [](Form form) { return form == Form::equal || form == Form::notEqual; };
  return given == codeForm || (!compares(given) && !compares(codeForm) && given != Form::negation &&
                               codeForm != Form::negation);
}

/// Appends the text of one operand of an evaluated condition, 0 the left one
/// and 1 the right one; given to the failure step, which asks for it only
/// after the "Check failed" line. Null when no operand gets a line.
using OperandValueText = void (*)(const void* condition, int side, ValueText& out);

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

  static void operandText(const void* erased, int side, ValueText& out) {
    const auto& comparison = *static_cast<const Comparison*>(erased);
    if (side == 0) {
      writeValue(out, comparison.left);
    } else {
      writeValue(out, comparison.right);
    }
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
  static void operandText(const void* erased, int /*side*/, ValueText& out) {
    const auto& operand = *static_cast<const Operand*>(erased);
    if constexpr (requires { !operand.value; }) writeValue(out, !operand.value);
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
            record.form() == Form::negation ? &Operand<L>::operandText : nullptr);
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
  template <class Body>
  requires requires(Body&& body) { static_cast<Body&&>(body)(); }
  void operator->*(Body&& body) const {
    try {
      static_cast<Body&&>(body)();
      failExpectation(file, place, ExpectationFault::noException);
    } catch (const Kind&) {
      return;
    } catch (...) {
      failExpectation(file, place, ExpectationFault::otherException);
    }
  }
};

}  // namespace unittest::detail
