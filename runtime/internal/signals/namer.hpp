// Naming a trace from a signal handler. The handler cannot read debug
// information (that allocates, opens files and may meet the state of the
// code it interrupted), so it starts the program afresh in a naming mode,
// recognised before any initialisation of the program, and hands it the raw
// trace through a pipe as module-relative addresses. The fresh process
// names it and writes the trace text back.
#pragma once

#include <string_view>

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/fixed_text.hpp"

namespace runtime::detail {

/// The environment variable that starts a program as the namer.
inline constexpr const char* namerVariable = "OPTIONS_TRACE_NAMER";

/// Writes all of `text` with write(2); gives up at the first error.
/// Async-signal-safe.
void writeAll(int descriptor, std::string_view text) noexcept;

/// Appends the current trace text of `raw`, header included, as a fresh
/// process names it; false, with `report` as it was, when that fails or
/// takes too long. Async-signal-safe.
bool appendNamedInFreshProcess(const RawTraceView& raw, FixedText& report) noexcept;

/// Appends the trace of `raw`'s machine stack, header included, each frame
/// as its module and the offset in it, for `addr2line -e <module> <offset>`.
/// Async-signal-safe.
void appendModuleOffsets(const RawTraceView& raw, FixedText& report) noexcept;

/// In the namer, before any initialisation of the program: reads a raw
/// trace from standard input, writes its text to standard output and ends
/// the process. Returns at once in any other process.
void runNamerIfAsked() noexcept;

}  // namespace runtime::detail
