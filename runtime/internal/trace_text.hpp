// The layout of call traces as text, shared by every layer that writes one:
// the exceptions' traces, the fatal reports and the process that names a
// signal's trace.
//
// The formatting works on any text with `append(string_view)`,
// `append(count, char)` and `size()`: a `std::string`, or a `FixedText` where
// the heap must not be used.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime {

/// One line of a call trace as the formatting reads it; the texts are borrowed.
struct TraceLine {
  std::string_view procname;
  std::int64_t line = 0;
  std::string_view filename;
};

/// The location of a trace line fills this many bytes, at least.
inline constexpr std::size_t traceLocationColumn = 25;
/// A current call trace shows all frames up to this many ...
inline constexpr std::size_t traceLineLimit = 128;
/// ... and past it the outermost and the innermost ones around an omission line.
inline constexpr std::size_t traceOutermostShown = 31;
inline constexpr std::size_t traceInnermostShown = 96;

/// Appends `number` in decimal.
template <class Text>
void appendDecimal(Text& text, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// Appends one trace line: the location ("file(line)", or the file alone
/// for line 0) padded to a 25-byte column, or followed by one space when it is
/// that long already, then the routine name and "\n".
template <class Text>
void appendTraceLine(Text& text, const TraceLine& entry) {
  const std::size_t start = text.size();
  text.append(entry.filename);
  if (entry.line > 0) {
    text.append("(");
    appendDecimal(text, entry.line);
    text.append(")");
  }
  const std::size_t written = text.size() - start;
  text.append(written < traceLocationColumn ? traceLocationColumn - written : 1, ' ');
  text.append(entry.procname);
  text.append("\n");
}

/// Appends a current call trace of `count` frames with its header, where
/// `lineAt(i)` gives the line of frame i, 0 being the outermost. Past 128
/// frames only the 31 outermost and the 96 innermost are shown, around a line
/// counting the others; with no frame, "No stack traceback available".
template <class Text, class LineAt>
void appendCurrentTrace(Text& text, std::size_t count, LineAt&& lineAt) {
  if (count == 0) {
    text.append("No stack traceback available\n");
    return;
  }
  text.append("Traceback (most recent call last)\n");
  if (count <= traceLineLimit) {
    for (std::size_t i = 0; i < count; ++i) appendTraceLine(text, lineAt(i));
    return;
  }
  for (std::size_t i = 0; i < traceOutermostShown; ++i) appendTraceLine(text, lineAt(i));
  text.append("(");
  appendDecimal(text, static_cast<std::int64_t>(count - (traceLineLimit - 1)));
  text.append(" calls omitted) ...\n");
  for (std::size_t i = count - traceInnermostShown; i < count; ++i) {
    appendTraceLine(text, lineAt(i));
  }
}

}  // namespace runtime
