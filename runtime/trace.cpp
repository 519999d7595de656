#include "runtime/trace.hpp"

#include <cstdio>
#include <string>

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/hooks/start.hpp"
#include "runtime/internal/naming/hidden.hpp"
#include "runtime/internal/naming/symbolizer.hpp"
#include "runtime/internal/trace_text.hpp"

namespace runtime {

void writeError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

namespace {

TraceLine lineOf(const TraceEntry& entry) {
  return {entry.procname, entry.line, entry.filename};
}

TraceLine lineOf(const detail::NamedLine& line) {
  return {line.procname, line.line, line.filename};
}

/// The entries of `e`'s trace: given, or named from where it was raised.
std::vector<TraceEntry> entriesOf(const Exception& e) {
  if (!e.trace.empty()) return e.trace;
  std::vector<TraceEntry> entries;
  for (detail::NamedFrame& frame : detail::nameFrames(e.rawTrace)) {
    entries.push_back({std::move(frame.procname), frame.line, std::move(frame.filename)});
  }
  return entries;
}

void takeActiveTrace(Exception& e, const void* caller) noexcept {
  if (!e.trace.empty() || !e.rawTrace.empty()) return;
  try {
    detail::captureRawTrace(e.rawTrace, caller);
  } catch (...) {  // no memory for it: the exception goes without
    e.rawTrace.clear();
  }
}

// Raises carry traces once this file is linked, also in a program that
// never starts the runtime.
[[maybe_unused]] const bool takerInstalled = (detail::installTraceTaker(), true);
// So do the traces of threads and of foreign throws, and the fatal reports:
// a program that shows traces links every hook, which start with it.
[[maybe_unused, gnu::used]] void (*const hooksKept)() noexcept = detail::hooks::startHooks;

}  // namespace

void addTraceLine(std::string& text, const TraceEntry& entry) {
  appendTraceLine(text, lineOf(entry));
}

std::string getStackTrace(const Exception& e) {
  std::string text;
  for (const TraceEntry& entry : entriesOf(e)) addTraceLine(text, entry);
  return text;
}

namespace {
/// The current trace from the frame that `caller` returns into outward.
void appendTraceFrom(std::string& text, const void* caller) {
  std::vector<std::uintptr_t> raw;
  detail::captureRawTrace(raw, caller);
  const detail::NamedTrace named = detail::nameTrace(detail::RawTraceView(raw));
  appendCurrentTrace(text, named.count(), [&](std::size_t i) { return lineOf(named.lineAt(i)); });
}
}  // namespace

// Out of line: the trace starts at their caller, where names do not leave
// their frames out (a stripped program).
[[gnu::noinline]] void rawWriteStackTrace(std::string& text) {
  appendTraceFrom(text, __builtin_return_address(0));
}

[[gnu::noinline]] void writeStackTrace() {
  std::string text;
  appendTraceFrom(text, __builtin_return_address(0));
  writeError(text);
}

void reportUnhandledError(const Exception& e) {
  std::string report;
  const std::vector<TraceEntry> entries = entriesOf(e);
  if (entries.empty()) {
    rawWriteStackTrace(report);
  } else {
    for (const TraceEntry& entry : entries) addTraceLine(report, entry);
  }
  report += "Error: unhandled exception: " + e.msg + " [" + e.name + "]\n";
  writeError(report);
}

void hideFramesOf(std::string_view routinePrefix, std::string_view folder) noexcept {
  try {
    detail::naming::HiddenFrames& hidden = detail::naming::hiddenFrames();
    hidden.routines.emplace_back(routinePrefix);
    hidden.folders.emplace_back(folder);
  } catch (...) {  // NOLINT(bugprone-empty-catch): without memory, the frames show
  }
}

namespace detail {

void installTraceTaker() noexcept {
  traceTaker = &takeActiveTrace;
}

}  // namespace detail

}  // namespace runtime
