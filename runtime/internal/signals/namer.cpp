#include "runtime/internal/signals/namer.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/internal/naming/backend.hpp"
#include "runtime/internal/naming/hidden.hpp"
#include "runtime/internal/naming/symbolizer.hpp"
#include "runtime/internal/platform.hpp"
#include "runtime/internal/signals/modules.hpp"
#include "runtime/internal/signals/request.hpp"
#include "runtime/internal/trace_text.hpp"

extern char** environ;

namespace runtime::detail {

using signals::biasOf;
using signals::Mapping;
using signals::mappingAt;
using signals::mappingOf;
using signals::readMappings;

namespace {

// ---- The signal handler's side: nothing here allocates or takes a lock.

/// How long the handler waits for the namer.
constexpr long namerTimeoutMs = 5000;

char requestBuffer[512 * 1024];

long nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

char programPath[PATH_MAX];
char namerSetting[] = "OPTIONS_TRACE_NAMER=1";
char* fixedEnvironment[1024];
/// The namer's environment: the program's whole, and the setting.
char** namerEnvironment = fixedEnvironment;

/// The path of the program's own file; false when it is gone.
bool findProgram() {
  const ssize_t length = readlink("/proc/self/exe", programPath, sizeof programPath - 1);
  if (length <= 0) return false;
  programPath[length] = '\0';
  return !std::string_view(programPath, static_cast<std::size_t>(length)).ends_with(" (deleted)");
}

/// False when there is no room for the environment, which is then not
/// passed cut short.
bool buildEnvironment() {
  std::size_t count = 0;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) ++count;
  if (count + 2 > std::size(fixedEnvironment)) {
    // More variables than the fixed room holds: room of their size, from
    // the system, as nothing else may be called here.
    void* room = mmap(nullptr, (count + 2) * sizeof(char*), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return false;
    namerEnvironment = static_cast<char**>(room);
  }
  std::size_t at = 0;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("OPTIONS_TRACE_NAMER=")) continue;
    namerEnvironment[at++] = *entry;
  }
  namerEnvironment[at++] = namerSetting;
  namerEnvironment[at] = nullptr;
  return true;
}

/// Makes `from` the child's descriptor `to`, open across the exec.
void moveDescriptor(int from, int to) {
  if (from == to) {
    fcntl(to, F_SETFD, 0);
  } else {
    dup2(from, to);
  }
}

pid_t startNamer(int input, int output) {
  const pid_t child = platform::forkForExec();
  if (child != 0) return child;
  // Any of the standard descriptors may have been closed, so that a pipe's
  // end took its number: both ends move above them first.
  input = fcntl(input, F_DUPFD_CLOEXEC, 3);
  output = fcntl(output, F_DUPFD_CLOEXEC, 3);
  if (input < 0 || output < 0) _exit(127);
  moveDescriptor(input, STDIN_FILENO);
  moveDescriptor(output, STDOUT_FILENO);
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) moveDescriptor(quiet, STDERR_FILENO);
  // The child has only these three: none of the program's own.
  platform::closeDescriptorsFrom(3);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* arguments[] = {programPath, nullptr};
  execve(programPath, arguments, namerEnvironment);
  _exit(127);
}

/// Whether the namer's answer is a whole trace: anything else written to its
/// output (a library's start, say) must not pass for one.
bool isTrace(std::string_view answer) {
  return (answer.starts_with("Traceback (most recent call last)\n") ||
          answer == "No stack traceback available\n") &&
         answer.ends_with('\n');
}

/// Feeds `request` to the namer and reads its answer into `answer` until it
/// ends or the time is up; true when the namer ended well.
bool talkToNamer(pid_t child, int toChild, int fromChild, std::string_view request,
                 FixedText& answer) {
  const std::size_t answerStart = answer.size();
  const long deadline = nowMs() + namerTimeoutMs;
  fcntl(toChild, F_SETFL, O_NONBLOCK);
  bool ended = false;
  for (long left = namerTimeoutMs; !ended && left > 0; left = deadline - nowMs()) {
    pollfd ends[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
    const int waiting = toChild >= 0 ? 2 : 1;
    // `left` is positive: a negative timeout would wait for ever.
    if (poll(ends, waiting, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if (toChild >= 0 && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t written = write(toChild, request.data(), request.size());
      if (written > 0) request.remove_prefix(static_cast<std::size_t>(written));
      if (written < 0 && errno != EAGAIN && errno != EINTR) request = {};
      if (request.empty()) {
        close(toChild);
        toChild = -1;
      }
    }
    if ((ends[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char chunk[4096];
      const ssize_t got = read(fromChild, chunk, sizeof chunk);
      if (got > 0) answer.append(std::string_view(chunk, static_cast<std::size_t>(got)));
      ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
    }
  }
  if (toChild >= 0) close(toChild);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && nowMs() < deadline) {
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  // Reaped already when the program ignores SIGCHLD: its answer tells.
  const bool exitedWell =
      done < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return ended && exitedWell && isTrace(answer.view().substr(answerStart));
}

}  // namespace

void writeAll(int descriptor, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool appendNamedInFreshProcess(const RawTraceView& raw, FixedText& report) noexcept {
  if (!findProgram()) return false;
  readMappings();
  FixedText requestText(requestBuffer, sizeof requestBuffer);
  signals::writeRequest(raw, requestText);
  const std::string_view request = requestText.view();
  if (!buildEnvironment()) return false;
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return false;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return false;
  }
  const pid_t child = startNamer(toChild[0], fromChild[1]);
  close(toChild[0]);
  close(fromChild[1]);
  if (child < 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return false;
  }
  const std::size_t before = report.size();
  const bool named = talkToNamer(child, toChild[1], fromChild[0], request, report);
  close(fromChild[0]);
  if (!named) report.truncate(before);
  return named;
}

void appendModuleOffsets(const RawTraceView& raw, FixedText& report) noexcept {
  readMappings();
  const std::size_t total = raw.total();
  const auto inner = raw.inner();
  const auto outer = raw.outer();
  static char offsetBuffer[2 + 2 * sizeof(std::uintptr_t)];
  appendCurrentTrace(report, total, [&](std::size_t i) -> TraceLine {
    const std::size_t inward = total - 1 - i;  // 0 is the innermost frame
    std::uintptr_t address = 0;
    if (inward < inner.size()) {
      address = inner[inward];
    } else if (inward >= total - outer.size()) {
      address = outer[inward - (total - outer.size())];
    } else {
      return {"?", 0, {}};
    }
    const Mapping* mapping = mappingOf(address);
    FixedText offset(offsetBuffer, sizeof offsetBuffer);
    offset.append("0x");
    appendHex(offset, mapping != nullptr ? address - biasOf(mappingAt(mapping->first)) : address);
    return {offset.view(), 0, mapping != nullptr ? mapping->path : std::string_view("?")};
  });
}

void runNamerIfAsked() noexcept {
  if (std::getenv(namerVariable) == nullptr) return;
  try {
    std::string request;
    char chunk[4096];
    for (ssize_t got = 0; (got = read(STDIN_FILENO, chunk, sizeof chunk)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) _exit(2);
      request.append(chunk, static_cast<std::size_t>(got));
    }
    const signals::Request asked = signals::readRequest(request);
    nameMainAs(asked.programName);
    naming::hiddenFrames() = {asked.hiddenRoutines, asked.hiddenFolders};
    naming::useModules(asked.modules);
    const RawTraceView raw(asked.words);
    if (!raw.valid()) _exit(3);
    const NamedTrace named = nameTrace(raw);
    std::string text;
    appendCurrentTrace(text, named.count(), [&](std::size_t i) {
      const NamedLine line = named.lineAt(i);
      return TraceLine{line.procname, line.line, line.filename};
    });
    writeAll(STDOUT_FILENO, text);
    _exit(0);
  } catch (...) {
    _exit(4);
  }
}

}  // namespace runtime::detail
