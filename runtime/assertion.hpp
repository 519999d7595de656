// Assertions that raise `AssertionDefect`.
//
// The message is the assertion's position, its condition between grave
// accents and an optional explanation: "file(line, column) `condition` why".
// The condition text is given by the caller, so it can be the text the
// program wants to show rather than the C++ spelling.
#pragma once

#include <string>
#include <string_view>

#include "runtime/exceptions.hpp"
#include "runtime/source_location.hpp"

namespace runtime {

// Inline, like the rest of what `Option` raises through: a program that
// uses only `Option` links no library.

/// "file(line, column)", the form in which every position is printed.
[[nodiscard]] inline std::string positionText(const SourceLocation& where) {
  return std::string(where.file_name()) + "(" + std::to_string(where.line()) + ", " +
         std::to_string(where.column()) + ")";
}

/// Builds the `AssertionDefect` message for a failed assertion.
[[nodiscard]] inline std::string assertionMessage(const SourceLocation& where,
                                                  std::string_view condition,
                                                  std::string_view explanation = {}) {
  std::string message = positionText(where);
  message += " `";
  message += condition;
  message += "` ";
  message += explanation;
  return message;
}

/// Raises the `AssertionDefect` of a failed assertion.
[[noreturn]] inline void failedAssertion(const SourceLocation& where, std::string_view condition,
                                         std::string_view explanation = {}) {
  sysFatal<AssertionDefect>(assertionMessage(where, condition, explanation));
}

/// Raises `AssertionDefect` when `holds` is false. Usable in constant
/// expressions, where a failing assertion is a compile-time error.
constexpr void assertion(bool holds, std::string_view condition, std::string_view explanation = {},
                         SourceLocation where = SourceLocation::current()) {
  if (!holds) [[unlikely]]
    failedAssertion(where, condition, explanation);
}

}  // namespace runtime
