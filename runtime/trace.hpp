// Call traces as text, and the report of an exception nobody handled.
#pragma once

#include <string>

#include "runtime/exceptions.hpp"

namespace runtime {

/// Appends one trace line: the location ("file(line)", or the file alone
/// for line 0) padded to a 25-byte column, then the routine name and "\n".
void addTraceLine(std::string& text, const TraceEntry& entry);

/// The text of `e`'s call trace, outermost routine first, without header;
/// the empty text for an empty trace.
[[nodiscard]] std::string getStackTrace(const Exception& e);
/// The empty text: there is no exception.
[[nodiscard]] inline std::string getStackTrace(std::nullptr_t) {
  return {};
}

/// Appends the current call trace, with its header line, to `text`.
void rawWriteStackTrace(std::string& text);
/// Writes the current call trace to standard error.
void writeStackTrace();

/// Writes the report of an unhandled exception to standard error.
void reportUnhandledError(const Exception& e);

}  // namespace runtime
