// Names raw traces: routines, files and lines, read from the program's own
// modules (their debug information where there is some, else their symbol
// tables) when a trace's text is first needed. Ordinary code only: it
// allocates and opens files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/exceptions.hpp"
#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/trace_text.hpp"

namespace runtime::detail {

/// A named trace, outermost routine first. When the capture kept only the
/// two ends of a deep stack, `gap` frames stood before `entries[gapAt]`.
struct NamedTrace {
  std::vector<TraceEntry> entries;
  std::size_t gapAt = 0;
  std::size_t gap = 0;

  /// The number of frames, named or not.
  [[nodiscard]] std::size_t count() const { return entries.size() + gap; }
  /// The line of frame `i` < `count()`; a frame of the gap has none.
  [[nodiscard]] TraceLine lineAt(std::size_t i) const;
};

/// Names `raw`: the frame chain's routines where it recorded any, else the
/// machine stack's, from the program's top-level body inward, without the
/// runtime's and the harness's own routines.
[[nodiscard]] NamedTrace nameTrace(RawTraceView raw);

/// Names `main` `name` from now on (in a namer process, before the
/// program's own name is set).
void nameMainAs(std::string_view name);

/// The trace entries of `raw`, for an exception's trace.
[[nodiscard]] std::vector<TraceEntry> traceEntries(const std::vector<std::uintptr_t>& raw);

}  // namespace runtime::detail
