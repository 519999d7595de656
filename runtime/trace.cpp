#include "runtime/trace.hpp"

#include <cstdio>
#include <string>

#include "runtime/frames.hpp"
#include "runtime/symbolizer.hpp"

namespace runtime {

void writeError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

namespace {
TraceLine lineOf(const TraceEntry& entry) {
  return {entry.procname, entry.line, entry.filename};
}
}  // namespace

void addTraceLine(std::string& text, const TraceEntry& entry) {
  appendTraceLine(text, lineOf(entry));
}

std::string getStackTrace(const Exception& e) {
  std::string text;
  for (const TraceEntry& entry : e.trace) addTraceLine(text, entry);
  return text;
}

void rawWriteStackTrace(std::string& text) {
  detail::locateActiveFrames(false);
  appendCurrentTrace(text, frameCount(),
                     [](std::size_t i) { return detail::describeActiveFrame(i, false); });
}

void writeStackTrace() {
  std::string text;
  rawWriteStackTrace(text);
  writeError(text);
}

void reportUnhandledError(const Exception& e) {
  std::string report;
  if (e.trace.empty()) {
    rawWriteStackTrace(report);
  } else {
    report = getStackTrace(e);
  }
  report += "Error: unhandled exception: " + e.msg + " [" + e.name + "]\n";
  writeError(report);
}

namespace detail {

namespace {
void takeActiveTrace(Exception& e) noexcept {
  const std::size_t count = frameCount();
  if (!e.trace.empty() || count == 0) return;
  locateActiveFrames(false);
  e.trace.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TraceLine line = describeActiveFrame(i, false);
    e.trace.push_back({std::string(line.procname), line.line, std::string(line.filename)});
  }
}

// Raises carry traces once this file is linked, also in a program that
// never starts the runtime.
[[maybe_unused]] const bool takerInstalled = (installTraceTaker(), true);
}  // namespace

void installTraceTaker() noexcept {
  traceTaker = &takeActiveTrace;
}

}  // namespace detail

}  // namespace runtime
