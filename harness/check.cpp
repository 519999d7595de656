#include "harness/check.hpp"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>

#include "runtime/assertion.hpp"

namespace unittest::detail {

namespace {
void operandLine(const OperandText& operand, const std::string& value) {
  if (operand.literal) return;
  checkpoint(std::string(operand.text) + " was " + value);
}
}  // namespace

std::string floatText(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return {digits, end};
}

std::string pointerText(const volatile void* pointer) {
  if (pointer == nullptr) return "nil";
  char digits[2 + 2 * sizeof(void*)] = {'0', 'x'};
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto end = std::to_chars(digits + 2, digits + sizeof digits, address, 16).ptr;
  return {digits, end};
}

std::string streamedText(const void* value, void (*write)(std::ostream&, const void*)) {
  std::ostringstream text;
  write(text, value);
  return text.str();
}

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
