#include "harness/check.hpp"

#include <pthread.h>

#include <string>
#include <string_view>

#include "harness/failure.hpp"
#include "harness/internal/running_test.hpp"
#include "harness/value_buffer.hpp"
#include "runtime/assertion.hpp"

namespace unittest::detail {

namespace {

std::string positionText(const char* file, std::uint32_t line, std::uint32_t column) {
  return runtime::positionText(runtime::SourceLocation(file, line, column));
}

// Builds the whole line before recording it, so a value writer that throws leaves no partial line.
// For `n == 3` with n at 5, side 0 gives "n was 5".
void operandLine(std::string_view text, TextSpan span, const void* evaluated,
                 OperandValueText operandValue, int side) {
  ValueText line{std::string(text.substr(span.begin, span.length)) + " was "};
  operandValue(evaluated, side, line);
  checkpoint(line.text);
}

}  // namespace

// The "Check failed" line comes first: a text form that throws then leaves
// it in place, and the exception counts as one escaping the test body.
void failCheck(CheckRecord record, const char* text, const char* file, const void* evaluated,
               OperandValueText operandValue) {
  const std::string_view condition = text;
  markHeadline();
  checkpoint(positionText(file, record.line(), record.column()) +
             ": Check failed: " + std::string(condition));
  const bool compares = isComparison(record.form());
  if (operandValue == nullptr) {
    reportFailure();
    return;
  }
  if (record.form() != Form::plain && !record.leftLiteral())
    operandLine(condition, record.left(), evaluated, operandValue, 0);
  if (compares && !record.rightLiteral())
    operandLine(condition, record.right(), evaluated, operandValue, 1);
  reportFailure();
}

constinit thread_local KeptOperands keptOperands{};

namespace {
std::string_view textOf(TextOperand operand) noexcept {
  if (operand.standard) return *static_cast<const std::string*>(operand.address);
  return static_cast<const char*>(operand.address);
}
}  // namespace

bool textsHold(Form form, TextOperand left, TextOperand right) noexcept {
  const int order = textOf(left).compare(textOf(right));
  switch (form) {
    case Form::equal:
      return order == 0;
    case Form::notEqual:
      return order != 0;
    case Form::less:
      return order < 0;
    case Form::lessEqual:
      return order <= 0;
    case Form::greater:
      return order > 0;
    default:
      return order >= 0;
  }
}

// Clears the writer an earlier check left on this thread, so failCheck prints no stale operands.
bool keepNothing() noexcept {
  keptOperands.text = nullptr;
  return false;
}

void failKeptCheck(CheckRecord record, const char* text, const char* file, bool endsTest) {
  // A copy: a check inside a text form keeps operands of its own.
  const KeptOperands kept = keptOperands;
  failCheck(record, text, file, &kept, kept.text);
  // In another thread the failure is the test's, the thread's work its own.
  if (endsTest && endsTestHere()) endRunningTest();
}

void endRunningTest() {
  throw EndTest{};
}

void failExpectation(const char* file, Place place, ExpectationFault fault) {
  const std::string_view what = fault == ExpectationFault::noException
                                    ? ": Expect Failed, no exception was thrown."
                                    : ": Expect Failed, unexpected exception was thrown.";
  markHeadline();
  checkpoint(positionText(file, place.line, place.column) + std::string(what));
  reportFailure();
}

}  // namespace unittest::detail

namespace unittest {

void skip(detail::TextRange reason) {
  if (!detail::endsTestHere()) {
    std::string text = "unittest::skip(\"";
    text.append(reason.data(), reason.size());
    text += "\") was refused: only the test's own thread can end it";
    checkpoint(text);
    reportFailure();
    // An exception would end the process from the thread's entry: the
    // thread ends alone, its objects destroyed as by an exception.
    pthread_exit(nullptr);
  }
  throw detail::EndTest{true, std::string(reason.data(), reason.size())};
}

}  // namespace unittest
