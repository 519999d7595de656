// Call traces as text, and the report of an exception nobody handled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/exceptions.hpp"

namespace runtime {

/// The error writer: all of `text` to standard error, then a flush. Reports
/// are written without an error test; the process ends anyway.
void writeError(std::string_view text);

/// Appends one trace line of an exception's trace.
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

/// Writes the report of an unhandled exception to standard error: the
/// exception's trace (or, when it has none, the current one), then
/// "Error: unhandled exception: <msg> [<name>]".
void reportUnhandledError(const Exception& e);

/// Leaves a library's own frames out of every trace, as the runtime's are:
/// those of the routines whose names start with `routinePrefix`
/// ("unittest::") and, where there is debug information, those in files
/// under `folder` ("harness/"). For start-up, before any trace is named.
void hideFramesOf(std::string_view routinePrefix, std::string_view folder) noexcept;

namespace detail {
/// Makes every raise take the current call trace (`detail::traceTaker`).
void installTraceTaker() noexcept;
}  // namespace detail

}  // namespace runtime
