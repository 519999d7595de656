// Names raw traces: routines, files and lines, read from the program's own
// modules (their debug information where there is some, else their symbol
// tables) when a trace's text is first needed. Ordinary code only: it
// allocates and opens files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/internal/capture/capture.hpp"

namespace runtime::detail {

/// One frame named: its routine, and the file and line it stands at (line
/// 0: none known; the file is then its module's name).
struct NamedFrame {
  std::string procname;
  std::int64_t line = 0;
  std::string filename;
};

/// A frame's line as a trace prints it; the texts are borrowed.
struct NamedLine {
  std::string_view procname;
  std::int64_t line = 0;
  std::string_view filename;
};

/// A named trace, outermost routine first. When the capture kept only the
/// two ends of a deep stack, `gap` frames stood before `entries[gapAt]`.
struct NamedTrace {
  std::vector<NamedFrame> entries;
  std::size_t gapAt = 0;
  std::size_t gap = 0;

  /// The number of frames, named or not.
  [[nodiscard]] std::size_t count() const { return entries.size() + gap; }
  /// The line of frame `i` < `count()`; a frame of the gap has none.
  [[nodiscard]] NamedLine lineAt(std::size_t i) const;
};

/// Names `raw`: the frame chain's routines where it recorded any, else the
/// machine stack's, from the program's top-level body inward, without the
/// runtime's and the harness's own routines.
[[nodiscard]] NamedTrace nameTrace(RawTraceView raw);

/// Names `main` `name` from now on (in a namer process, before the
/// program's own name is set).
void nameMainAs(std::string_view name);

/// The frames of `raw`, for an exception's trace.
[[nodiscard]] std::vector<NamedFrame> nameFrames(const std::vector<std::uintptr_t>& raw);

}  // namespace runtime::detail
