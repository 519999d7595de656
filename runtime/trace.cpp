#include "runtime/trace.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

namespace runtime {

namespace {
constexpr std::size_t locationColumn = 25;

/// Writes all of `text` to standard error and flushes it; reports are
/// written without an error test, the process ends anyway.
void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

void addTraceLine(std::string& text, const TraceEntry& entry) {
  const std::size_t start = text.size();
  text += entry.filename;
  if (entry.line > 0) text += "(" + std::to_string(entry.line) + ")";
  const std::size_t written = text.size() - start;
  text.append(written < locationColumn ? locationColumn - written : 1, ' ');
  text += entry.procname;
  text += '\n';
}

std::string getStackTrace(const Exception& e) {
  std::string text;
  for (const TraceEntry& entry : e.trace) addTraceLine(text, entry);
  return text;
}

void rawWriteStackTrace(std::string& text) {
  text += "No stack traceback available\n";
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

}  // namespace runtime
