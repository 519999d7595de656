// Raw call traces: what a raise or a fatal stop records of the place where
// it happened, addresses only. Naming them (routines, files, lines) is left
// to the moment their text is needed, so a raise that nobody reports costs
// a copy of the frame chain and a walk of the machine stack.
//
// A raw trace is a flat array of words:
//   chain count, inner count, outer count, stack total, flags,
//   (routine, position) per frame of the chain, outermost first,
//   the inner stack addresses, innermost first,
//   the outer stack addresses, innermost first.
// The stack addresses are code addresses inside each active routine
// (return addresses moved back into their call). Each frame of the chain
// takes its position from the stack's frame it stands in, found by where
// its routine's stack stood at entry (the frame chain's record) and where
// the unwinder's frames stand: the call that frame is making, or, in the
// frame a signal interrupted, the instruction itself. A frame of a routine
// inlined into the one outward of it (same stack frame) is marked
// `rawInlinedPosition`; one that the walk did not reach has 0. The stack is
// walked in every capture: its frames of code that the chain does not
// record (a library built without the hooks, the standard library's throw)
// are named in their place between the chain's. The flags say whether a
// worker thread took the trace. When the stack is deeper than the capture
// keeps, `inner` holds its innermost part and `outer` its outermost one;
// `stack total` counts every frame. The flags also keep how many modules
// had been unloaded, so that naming finds those that were loaded then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/internal/capture/frames.hpp"

namespace runtime::detail {

/// The stack addresses that a capture into a fixed buffer keeps.
inline constexpr std::size_t rawInnerCapacity = 1024;
inline constexpr std::size_t rawOuterCapacity = 256;
inline constexpr std::size_t rawHeaderWords = 5;
/// The flag of a trace taken on a worker thread, whose outermost routine is
/// its entry, not `main`.
inline constexpr std::uintptr_t rawWorkerFlag = 1;
/// The flags' bits from which on they hold the count of modules unloaded
/// before the capture (`hooks::unloadCount`).
inline constexpr int rawUnloadsShift = 8;
/// The position of a frame of the chain whose routine was inlined into the
/// frame's outward of it: it stands in that frame, which shows it.
inline constexpr std::uintptr_t rawInlinedPosition = 1;
/// The words a capture into a fixed buffer needs at most.
inline constexpr std::size_t rawTraceCapacity =
    rawHeaderWords + 2 * (maxCallDepthLimit + 1) + rawInnerCapacity + rawOuterCapacity;

/// Reads a raw trace.
class RawTraceView {
 public:
  explicit RawTraceView(std::span<const std::uintptr_t> words) noexcept : words_(words) {}

  [[nodiscard]] bool valid() const noexcept;
  [[nodiscard]] bool empty() const noexcept {
    return !valid() || (chainCount() == 0 && total() == 0);
  }
  [[nodiscard]] std::size_t chainCount() const noexcept { return words_[0]; }
  [[nodiscard]] std::uintptr_t routine(std::size_t i) const noexcept {
    return words_[rawHeaderWords + 2 * i];
  }
  /// Where frame `i` stands: in its routine, in one it was inlined into,
  /// `rawInlinedPosition`, or 0 when the stack addresses tell.
  [[nodiscard]] std::uintptr_t position(std::size_t i) const noexcept {
    return words_[rawHeaderWords + 2 * i + 1];
  }
  [[nodiscard]] std::span<const std::uintptr_t> inner() const noexcept {
    return words_.subspan(rawHeaderWords + 2 * chainCount(), words_[1]);
  }
  [[nodiscard]] std::span<const std::uintptr_t> outer() const noexcept {
    return words_.subspan(rawHeaderWords + 2 * chainCount() + words_[1], words_[2]);
  }
  /// Every frame of the stack, kept or not.
  [[nodiscard]] std::size_t total() const noexcept { return words_[3]; }
  [[nodiscard]] std::uintptr_t flags() const noexcept { return words_[4]; }
  /// Taken on a worker thread: it ends at the thread's entry routine.
  [[nodiscard]] bool worker() const noexcept { return (flags() & rawWorkerFlag) != 0; }
  /// The count of modules unloaded when it was taken.
  [[nodiscard]] std::uintptr_t unloads() const noexcept { return flags() >> rawUnloadsShift; }

 private:
  std::span<const std::uintptr_t> words_;
};

/// Captures the current trace into `out`, `rawTraceCapacity` words; returns
/// the words used. `fromSignal`: called in a signal handler, whose own
/// frames are left out. Allocates nothing and takes no lock once
/// `warmUpUnwinder` has run.
std::size_t captureRawTrace(std::uintptr_t* out, bool fromSignal) noexcept;

/// Captures the current trace into `out`: the frame chain with the
/// positions of its frames where it has any, and the whole stack; with a
/// `caller` (a return address), the stack from the frame it returns into
/// outward, where the walk meets that frame.
void captureRawTrace(std::vector<std::uintptr_t>& out, const void* caller = nullptr);

/// Captures the trace of a throw in progress into `out`, as the above does,
/// but without the frames of the throw itself: those inward of the
/// outermost of the innermost frames whose routines start at one of
/// `throwRoutines` (the C++ runtime's throw, rethrow, terminate, ...).
void captureThrowTrace(std::vector<std::uintptr_t>& out,
                       std::span<const std::uintptr_t> throwRoutines);

/// Runs the unwinder's one-time set-up, which is not safe in a signal handler.
void warmUpUnwinder() noexcept;

}  // namespace runtime::detail
