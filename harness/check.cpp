#include "harness/check.hpp"

#include <string>

#include "runtime/assertion.hpp"

namespace unittest::detail {

namespace {
void operandLine(const OperandText& operand, const std::string& value) {
  if (operand.literal) return;
  checkpoint(std::string(operand.text) + " was " + value);
}
}  // namespace

void failCheck(const CheckTexts& texts, const runtime::SourceLocation& where,
               const std::string& leftValue, const std::string& rightValue) {
  checkpoint(runtime::positionText(where) + ": Check failed: " + std::string(texts.condition));
  switch (texts.form) {
    case Form::equal:
    case Form::notEqual:
      operandLine(texts.left, leftValue);
      operandLine(texts.right, rightValue);
      break;
    case Form::negation:
      operandLine(texts.left, leftValue);
      break;
    case Form::plain:
      break;
  }
  reportFailure();
}

void failExpectation(const runtime::SourceLocation& where, std::string_view what) {
  checkpoint(runtime::positionText(where) + ": " + std::string(what));
  reportFailure();
}

}  // namespace unittest::detail
