// Turns the frame chain into trace lines: where each active routine stands,
// read from the machine stack, and its name, file and line, read from the
// program's debug information.
//
// Everything here works in a signal handler: the debug information is
// loaded at start-up, and the texts live in fixed buffers.
#pragma once

#include <cstddef>

#include "runtime/trace.hpp"

namespace runtime::detail {

/// Loads what reports need from the debug information; true when it is
/// usable. Called at start-up, where allocating and opening files is safe.
bool prepareSymbolizer() noexcept;

/// Reads from the machine stack where each active frame stands: the call in
/// progress, or for the innermost frame the statement running now.
/// `inSignal` forbids anything that is unsafe in a signal handler.
void locateActiveFrames(bool inSignal) noexcept;

/// The trace line of active frame `i` (0 is the outermost), after
/// `locateActiveFrames`. Its texts stay valid until the next call.
[[nodiscard]] TraceLine describeActiveFrame(std::size_t i, bool inSignal) noexcept;

}  // namespace runtime::detail
