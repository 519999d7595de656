// What a check and an expectation run: the condition decomposed into its
// operands, evaluated once each, and the failure texts built only when it
// does not hold.
//
// A check's fixed record holds no pointer: its operand texts are places in
// the condition text, and the texts themselves reach the check as arguments.
// So a check needs no relocation when the program is loaded, and the record
// travels in registers.
#pragma once

#include <cstdint>

#include "harness/basics/size.hpp"
#include "harness/basics/traits.hpp"
#include "harness/condition_text.hpp"
#include "harness/text_comparison.hpp"
#include "harness/value_text.hpp"
#include "runtime/source_location.hpp"

namespace unittest::detail {

/// A line and a column.
struct Place {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

consteval Place placeOf(const runtime::SourceLocation& where) {
  return {where.line(), where.column()};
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
inline constexpr Size longestCondition = UINT16_MAX;
/// Not constexpr: a call stops the build, with this name in the message.
void conditionTextLongerThan65535Bytes();

/// A part of the condition text as its begin and length, 16 bits each.
constexpr std::uint64_t spanBits(TextRange condition, TextRange part) {
  const auto begin = static_cast<std::uint64_t>(part.data() - condition.data());
  const std::uint64_t length = part.size();
  return begin | length << 16U;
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
  if (isComparison(texts.form)) {
    operands |= spanBits(text, texts.right.text) << 32U;
    if (texts.right.literal) position |= std::uint64_t{1} << 57U;
  }
  return {position, operands};
}

/// Whether a given text has the form of the C++ condition it stands for.
consteval bool sameForm(Form given, TextRange code) {
  const Form codeForm = splitCondition(code).form;
  return given == codeForm || (!isComparison(given) && !isComparison(codeForm) &&
                               given != Form::negation && codeForm != Form::negation);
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
//
// Every operator of the decomposition is a hidden friend whose first
// parameter is an rvalue reference to our own temporary: that binds better
// than the `const U&` of a library's unconstrained operator template, so
// ours is chosen without ambiguity whatever the operands' namespaces hold.
// Operands are forwarded, so non-`const` operators are called as written.
//
// The comparisons below may mix signedness or convert: the same comparison
// written plainly would have compared a literal, which does not warn.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wfloat-equal"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wshorten-64-to-32"
#endif
#endif

/// The type that carries an operand to the failure path: small scalars by
/// value, so that a passing check keeps them in registers, anything else by
/// reference.
template <class T>
using Passed = Conditional<isScalar<RemoveCvref<T>>, RemoveCvref<T>, const RemoveCvref<T>&>;

/// What a decomposed comparison answers: an enumeration, which an
/// unoptimised build passes as a byte, and which the check tells from a
/// condition that is not decomposed.
enum Verdict : bool { failed = false, held = true };

/// The operands of the comparison that failed last in this thread, kept from
/// its failure until the check's failure step reads them, inside the check's
/// own expression: a small scalar by value, anything else by address.
struct KeptOperands {
  union Cell {
    const void* address;
    alignas(16) unsigned char bytes[16];
  };
  Cell left{};
  Cell right{};
  OperandValueText text = nullptr;
};
extern constinit thread_local KeptOperands keptOperands;

template <class T>
inline constexpr bool keptByValue = isScalar<T> && sizeof(T) <= sizeof(KeptOperands::Cell);

template <class T>
void keep(KeptOperands::Cell& cell, const T& value) noexcept {
  if constexpr (keptByValue<T>) {
    __builtin_memcpy(cell.bytes, &value, sizeof(T));
  } else {
    cell.address = &value;
  }
}

template <class T>
T keptScalar(const KeptOperands::Cell& cell) noexcept {
  T value;
  __builtin_memcpy(&value, cell.bytes, sizeof(T));
  return value;
}

template <class T>
void writeKept(ValueText& out, const KeptOperands::Cell& cell) {
  if constexpr (keptByValue<T>) {
    writeValue(out, keptScalar<T>(cell));
  } else {
    writeValue(out, *static_cast<const T*>(cell.address));
  }
}

template <class L, class R>
void keptComparisonText(const void* kept, int side, ValueText& out) {
  const auto& operands = *static_cast<const KeptOperands*>(kept);
  if (side == 0) {
    writeKept<RemoveCvref<L>>(out, operands.left);
  } else {
    writeKept<RemoveCvref<R>>(out, operands.right);
  }
}

/// The failure of a comparison, out of the way of a passing check: keeps
/// its operands for the check's failure step.
template <class L, class R>
[[gnu::cold, gnu::noinline]] Verdict keepComparison(Passed<L> left, Passed<R> right) noexcept {
  keep(keptOperands.left, left);
  keep(keptOperands.right, right);
  keptOperands.text = &keptComparisonText<L, R>;
  return failed;
}

/// A comparison of texts that the library makes (text_comparison.hpp).
template <class L, class R>
[[gnu::always_inline]] inline Verdict judgeTexts(Form form, Passed<L> left, Passed<R> right) {
  if (!textsHold(form, textOperand(left), textOperand(right))) [[unlikely]]
    return keepComparison<L, R>(left, right);
  return held;
}

template <class T>
[[gnu::always_inline]] constexpr bool truthOf(T&& value) {
  return static_cast<bool>(static_cast<T&&>(value));
}

/// `a != b` as written; a type with `==` alone gets the rewritten `!=`, and
/// one whose `==` answers no `bool` the negation of its answer.
template <class L, class R>
[[gnu::always_inline]] constexpr bool notEqual(L&& left, R&& right) {
  if constexpr (requires { static_cast<L&&>(left) != static_cast<R&&>(right); }) {
    return truthOf(static_cast<L&&>(left) != static_cast<R&&>(right));
  } else {
    return !truthOf(static_cast<L&&>(left) == static_cast<R&&>(right));
  }
}

template <class L>
struct Operand;

template <class T>
inline constexpr bool isDecomposed = false;
template <class L>
inline constexpr bool isDecomposed<Operand<L>> = true;
template <>
inline constexpr bool isDecomposed<Verdict> = true;

/// A value that is no part of the decomposition itself, so that asking
/// whether a comparison compiles never asks about itself.
template <class T>
concept Foreign = !isDecomposed<RemoveCvref<T>>;

// The six comparisons, written once. A macro rather than a template they
// share: in an unoptimised build each shared step costs a passing check a
// call and its arguments' copies. `test(op, a, b)` is the comparison that
// must compile, `holds(op, a, b)` its truth: as written, or `!=` through
// `notEqual`, which answers a `bool` already.
// clang-format off
#define UNITTEST_DETAIL_AS_WRITTEN(op, a, b) a op b
#define UNITTEST_DETAIL_HOLDS(op, a, b) static_cast<bool>(a op b)
#define UNITTEST_DETAIL_NOT_EQUAL(op, a, b) notEqual(a, b)
#define UNITTEST_DETAIL_COMPARISON(op, form, test, holds)                                       \
  template <class R>                                                                             \
  [[gnu::always_inline]] friend constexpr Verdict operator op(                                   \
      Operand&& left, R&& right) requires Foreign<R> && requires {                               \
    test(op, declared<Value>(), declared<R>());                                                  \
  }                                                                                              \
  {                                                                                              \
    if constexpr (comparedByLibrary<L, R>) {                                                     \
      return judgeTexts<L, R>(Form::form, left.value, right);                                    \
    } else {                                                                                     \
      if (!holds(op, left.value, static_cast<R&&>(right))) [[unlikely]]                          \
        return keepComparison<L, R>(left.value, right);                                          \
      return held;                                                                               \
    }                                                                                            \
  }
// clang-format on

/// The left operand of a comparison, or the whole condition; `L` is a
/// scalar type, held by value, or a reference type.
template <class L>
struct Operand {
  L value;

  /// The operand as the condition names it: an lvalue.
  using Value = RemoveReference<L>&;

  UNITTEST_DETAIL_COMPARISON(==, equal, UNITTEST_DETAIL_AS_WRITTEN, UNITTEST_DETAIL_HOLDS)
  UNITTEST_DETAIL_COMPARISON(!=, notEqual, UNITTEST_DETAIL_NOT_EQUAL, UNITTEST_DETAIL_NOT_EQUAL)
  UNITTEST_DETAIL_COMPARISON(<, less, UNITTEST_DETAIL_AS_WRITTEN, UNITTEST_DETAIL_HOLDS)
  UNITTEST_DETAIL_COMPARISON(<=, lessEqual, UNITTEST_DETAIL_AS_WRITTEN, UNITTEST_DETAIL_HOLDS)
  UNITTEST_DETAIL_COMPARISON(>, greater, UNITTEST_DETAIL_AS_WRITTEN, UNITTEST_DETAIL_HOLDS)
  UNITTEST_DETAIL_COMPARISON(>=, greaterEqual, UNITTEST_DETAIL_AS_WRITTEN, UNITTEST_DETAIL_HOLDS)

  // Operators that bind more loosely than a comparison take the condition
  // as written: `&&`, `||` and `?:` through the conversion, which keeps
  // their order of evaluation; `&`, `|` and `^` here.
  template <class R>
  [[gnu::always_inline]] friend constexpr auto operator&(Operand&& left, R&& right)
      -> decltype(declared<Value>() & declared<R>()) {
    return left.value & static_cast<R&&>(right);
  }
  template <class R>
  [[gnu::always_inline]] friend constexpr auto operator|(Operand&& left, R&& right)
      -> decltype(declared<Value>() | declared<R>()) {
    return left.value | static_cast<R&&>(right);
  }
  template <class R>
  [[gnu::always_inline]] friend constexpr auto operator^(Operand&& left, R&& right)
      -> decltype(declared<Value>() ^ declared<R>()) {
    return left.value ^ static_cast<R&&>(right);
  }

  [[gnu::always_inline]] explicit constexpr operator bool() const requires requires {
    truthOf(value);
  }
  { return truthOf(value); }
};

#undef UNITTEST_DETAIL_COMPARISON
#undef UNITTEST_DETAIL_NOT_EQUAL
#undef UNITTEST_DETAIL_HOLDS
#undef UNITTEST_DETAIL_AS_WRITTEN

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

/// The start of a decomposition: `Decomposer{} <= a == b`. A scalar is
/// held by value, which an unoptimised build copies once instead of
/// reaching it through a reference at every step. Both take a reference, so
/// that an array (a string literal on the left) matches only the first.
struct Decomposer {
  template <class L>
  requires(!isScalar<RemoveCvref<L>>) [[gnu::always_inline]] friend constexpr Operand<L&&>
  operator<=(Decomposer&& /*start*/, L&& value) noexcept {
    return {static_cast<L&&>(value)};
  }
  template <class L>
  requires isScalar<RemoveCvref<L>>
  [[gnu::always_inline]] friend constexpr Operand<RemoveCvref<L>> operator<=(Decomposer&& /*start*/,
                                                                             L&& value) noexcept {
    return {value};
  }
};

/// Ends the running test after a failed requirement: the test frame ends
/// the test, FAILED, and the next one runs.
[[noreturn]] void endRunningTest();

/// Records a failed check with the operands that its condition kept, runs
/// the failure step and, for a requirement (`endsTest`), ends the test. The
/// check's macro calls it itself, so that the call is on the check's own
/// line, which a trace through a text form that raises names.
void failKeptCheck(CheckRecord record, const char* text, const char* file, bool endsTest);

template <class L>
void keptNegationText(const void* kept, int /*side*/, ValueText& out) {
  using Value = RemoveCvref<L>;
  const KeptOperands::Cell& cell = static_cast<const KeptOperands*>(kept)->left;
  // The condition `!a` failed, so `a` held: its value is the negation.
  if constexpr (keptByValue<Value>) {
    const Value value = keptScalar<Value>(cell);
    if constexpr (requires { !value; }) writeValue(out, truthOf(!value));
  } else {
    // The operand as the condition named it, `const` or not.
    auto& value = *static_cast<RemoveReference<L>*>(const_cast<void*>(cell.address));
    if constexpr (requires { !value; }) writeValue(out, truthOf(!value));
  }
}

/// A whole condition that does not hold: kept, for the line of a negation.
template <class L>
[[gnu::cold, gnu::noinline]] bool keepCondition(Passed<L> value) noexcept {
  keep(keptOperands.left, value);
  keptOperands.text = &keptNegationText<L>;
  return false;
}

/// A condition that could not be decomposed, such as `a && b`, keeps nothing.
[[gnu::cold]] bool keepNothing() noexcept;

// Whether the condition holds; when it does not, what it kept is in
// `keptOperands`. Inlined into the check in every build.

[[gnu::always_inline]] inline bool passes(Verdict verdict) {
  return verdict;
}

template <class L>
[[gnu::always_inline]] inline bool passes(const Operand<L>& condition) {
  if (!truthOf(condition.value)) [[unlikely]]
    return keepCondition<L>(condition.value);
  return true;
}

/// Tested as written, and shown by its condition line alone.
template <Foreign T>
[[gnu::always_inline]] inline bool passes(T&& condition) {
  if (!truthOf(static_cast<T&&>(condition))) [[unlikely]]
    return keepNothing();
  return true;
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
