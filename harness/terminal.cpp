/*
 * Writes text and style sequences to C streams under two error policies. `write`, which the style
 * functions use, raises on failure, while `echoBinSafe` carries on and records the first error on
 * standard output for `lostOutputError`.
 */
#include "harness/terminal.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/exceptions.hpp"

namespace terminal {

std::string ansiStyleCode(int code) {
  return "\x1b[" + std::to_string(code) + "m";
}

void write(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  const std::size_t accepted = std::fwrite(text.data(), 1, text.size(), stream);
  if (std::ferror(stream) != 0) {
    // Saved first, because the calls that follow may change errno.
    const int error = errno;
    // The error flag is sticky: left set, it would make the next `write` fail too.
    std::clearerr(stream);
    runtime::sysFatal<runtime::IOError>("errno: " + std::to_string(error) + " `" +
                                        std::strerror(error) + "`");
  }
  if (accepted < text.size()) runtime::sysFatal<runtime::IOError>("cannot write string to file");
}

namespace {
int firstLostOutputError = 0;

// Must directly follow the stream call, while errno still belongs to it. Later failures do not
// replace the first.
void noteLostOutput(std::FILE* stream) noexcept {
  if (stream == stdout && firstLostOutputError == 0 && std::ferror(stream) != 0)
    firstLostOutputError = errno;
}
}  // namespace

void echoBinSafe(std::initializer_list<std::string_view> pieces) {
  echoBinSafe(stdout, pieces);
}

void echoBinSafe(std::FILE* stream, std::initializer_list<std::string_view> pieces) {
  // Keeps lines of different threads whole. The lock is recursive, so the calls below can take it
  // again.
  flockfile(stream);
  for (std::string_view piece : pieces) {
    std::fwrite(piece.data(), 1, piece.size(), stream);
    noteLostOutput(stream);
  }
  std::fputc('\n', stream);
  noteLostOutput(stream);
  // Buffered bytes may fail only here, for instance on a full disk, hence one more check
  // afterwards.
  std::fflush(stream);
  noteLostOutput(stream);
  funlockfile(stream);
}

int lostOutputError() noexcept {
  return firstLostOutputError;
}

void setStyle(std::FILE* stream, StyleSet styles) {
  for (int code = 1; code <= 9; ++code) {
    if (styles.contains(static_cast<Style>(code))) write(stream, ansiStyleCode(code));
  }
}

void setForegroundColor(std::FILE* stream, ForegroundColor color, bool bright) {
  gFG = static_cast<int>(color);
  // Red, 31, becomes 91.
  if (bright) gFG += 60;
  write(stream, ansiStyleCode(gFG));
}

void resetAttributes(std::FILE* stream) {
  write(stream, "\x1b[0m");
  gFG = 0;
  gBG = 0;
}

bool noColorRequested() noexcept {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool isatty(std::FILE* stream) noexcept {
  const int descriptor = fileno(stream);
  // The "::" reaches the POSIX function; the bare name would find this one.
  return descriptor >= 0 && ::isatty(descriptor) == 1;
}

}  // namespace terminal
