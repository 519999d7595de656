// The frame chain: the routines of the program's own code that are active
// now, outermost first.
//
// A debug build compiles the program with entry and exit hooks, which push
// and pop one `Frame` per call: two words, nothing else, so a call costs
// little. Names, files and lines are looked up only when a report is made.
// Other builds record no frames; the chain is then always empty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

/// The most routines a program may allow to be active at once; a fatal
/// report's fixed buffer holds a chain this deep.
inline constexpr std::size_t maxCallDepthLimit = 100000;

/// How many routines may be active at once in a debug build; entering one
/// more stops the process. The program's build sets it (runtime/
/// program_settings.hpp), within 128 (a trace shows up to 128 frames) and
/// `maxCallDepthLimit`.
[[nodiscard]] std::size_t callDepthLimit() noexcept;

/// One active routine.
struct Frame {
  const void* routine;  ///< its entry address
  /// Where the stack stood at its entry hook's call: inside its own frame,
  /// above those of every routine it calls. Known with or without frame
  /// pointers.
  std::uintptr_t stack;
};

/// The number of active frames.
[[nodiscard]] std::size_t frameCount() noexcept;

/// Active frame `i`, 0 being the outermost; `i` < `frameCount()`.
[[nodiscard]] const Frame& frameAt(std::size_t i) noexcept;

/// Drops the frames that stand below `stack` on the machine stack: routines
/// that an exception left, when a handler whose routine's stack stands at
/// `stack` receives it. Clang calls no exit hook while an exception unwinds.
void dropFramesBelow(std::uintptr_t stack) noexcept;

/// What the chain has the layer above it do, which installs them at the
/// process's start: give a thread what its fatal reports need at its first
/// call, and stop the process when a routine is entered at the limit (it
/// does not return). Null ones do nothing.
struct ChainCallbacks {
  void (*threadStarts)() noexcept = nullptr;
  void (*limitReached)() noexcept = nullptr;
};
void setChainCallbacks(ChainCallbacks callbacks) noexcept;

}  // namespace runtime
