/*
 * Builds the lines of a failed condition, with position and condition first and operand values
 * after, and hands them to fail with the caller's fatal flag.
 */
#include "harness/compat/common/expression.hpp"

namespace unittest::compat {

namespace {

void addOperand(std::vector<std::string>& lines, const detail::OperandText& operand,
                const std::string& value) {
  if (operand.literal) return;
  lines.push_back(std::string(operand.text.data(), operand.text.size()) + " was " + value);
}

}  // namespace

void failCondition(const runtime::SourceLocation& where, const char* text,
                   const Evaluated& evaluated, bool expected, bool fatal) {
  std::vector<std::string> lines;
  const std::string condition = expected ? std::string(text) : "!(" + std::string(text) + ")";
  lines.push_back(positionOf(where) + ": Check failed: " + condition);
  const detail::CheckTexts texts = detail::splitCondition(text);
  // With `a == b` where a is 2 and b is 3, this adds "a was 2" and "b was 3". When the text splits
  // into no two operands, the values are left out.
  if (evaluated.binary && texts.form != detail::Form::plain) {
    addOperand(lines, texts.left, evaluated.left);
    addOperand(lines, texts.right, evaluated.right);
  } else if (!evaluated.binary && !expected) {
    lines.push_back(std::string(text) + " was " + evaluated.left);
  }
  fail(std::move(lines), fatal);
}

// Must be called from a catch handler, since the second line describes the exception being
// handled.
void failOperands(const runtime::SourceLocation& where, const char* text, bool fatal) {
  fail({positionOf(where) + ": Check failed: " + text,
        "an exception was thrown: " + currentExceptionText()},
       fatal);
}

}  // namespace unittest::compat
