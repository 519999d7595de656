/*
 * Composes a failed assertion's message, position first, then condition and explanation, and
 * raises it as an `AssertionDefect` through `sysFatal`, which never returns.
 */
#include "runtime/assertion.hpp"

#include <string>

namespace runtime {

std::string positionText(const SourceLocation& where) {
  return std::string(where.file_name()) + "(" + std::to_string(where.line()) + ", " +
         std::to_string(where.column()) + ")";
}

std::string assertionMessage(const SourceLocation& where, std::string_view condition,
                             std::string_view explanation) {
  std::string message = positionText(where);
  message += " `";
  message += condition;
  // The space is added even when `explanation` is empty, so such a message ends in a blank.
  message += "` ";
  message += explanation;
  return message;
}

void failedAssertion(const SourceLocation& where, std::string_view condition,
                     std::string_view explanation) {
  sysFatal<AssertionDefect>(assertionMessage(where, condition, explanation));
}

}  // namespace runtime
