#include "runtime/internal/signals/fatal.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/capture/frames.hpp"
#include "runtime/internal/fixed_text.hpp"
#include "runtime/internal/naming/symbolizer.hpp"
#include "runtime/internal/platform.hpp"
#include "runtime/internal/signals/alternate_stack.hpp"
#include "runtime/internal/signals/namer.hpp"
#include "runtime/internal/trace_text.hpp"

namespace runtime {

namespace {

/// The call depth limit's message, with the limit in decimal; built without
/// the heap, in the buffer it is given.
std::string_view depthLimitMessage(std::span<char> buffer) noexcept {
  FixedText message(buffer.data(), buffer.size());
  message.append("Error: call depth limit reached in a debug build (");
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), callDepthLimit());
  if (error == std::errc()) message.append(std::string_view(digits, end - digits));
  message.append(
      " function calls). You can change it with -DOPTIONS_CALL_DEPTH_LIMIT=<int> but really "
      "try to avoid deep recursions instead.\n");
  return message.view();
}

constexpr std::array handledSignals{SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGPIPE, SIGTERM};

// Room kept at the end of the report for the message.
constexpr std::size_t messageRoom = 512;
/// What a fatal report is made in: 128 trace lines of long names and paths,
/// the message, and the raw trace. Mapped when the stops are installed
/// rather than kept in the program's data, so that the fresh start of the
/// program that names a trace, which installs none, has that much more of
/// a small address space for its work.
struct ReportRoom {
  char report[256 * 1024];
  std::uintptr_t raw[detail::rawTraceCapacity];
};
std::atomic<ReportRoom*> reportRoom{nullptr};
// Without that room, a report has its message alone.
char smallReport[2 * messageRoom];
// The thread that makes the one fatal report, claimed by its first stop.
std::atomic<pid_t> reporter{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "claimed in signal handlers");
// What the first report stops for: a signal's number, or depthLimitStop;
// and whether that report is written. A fault while it is being made (a
// stack too damaged to walk) still writes its message.
constexpr std::sig_atomic_t depthLimitStop = -1;
volatile std::sig_atomic_t stoppedFor = 0;
volatile std::sig_atomic_t reportWritten = 0;
volatile std::sig_atomic_t outOfMemoryBefore = 0;
std::atomic<detail::StopHook> stopHook{nullptr};
static_assert(std::atomic<detail::StopHook>::is_always_lock_free, "read in signal handlers");

using detail::tellStopHook;

/// Writes what standard output holds in its buffer, bypassing its lock,
/// which the interrupted code may hold. The process ends right after.
void writeBufferedOutput() noexcept {
  detail::writeAll(STDOUT_FILENO, detail::platform::pendingOutput(stdout));
}

FixedText noTraceReport() noexcept {
  FixedText report(smallReport, sizeof smallReport);
  report.append("No stack traceback available\n");
  return report;
}

/// The current call trace in a signal handler, in the static report buffer:
/// named by a fresh process, or else as modules and offsets.
FixedText signalTraceReport() noexcept {
  ReportRoom* const room = reportRoom.load();
  if (room == nullptr) return noTraceReport();
  const detail::RawTraceView raw(
      {room->raw, detail::captureRawTrace(room->raw, /*fromSignal=*/true)});
  FixedText trace(room->report, sizeof room->report - messageRoom);
  if (!detail::appendNamedInFreshProcess(raw, trace)) detail::appendModuleOffsets(raw, trace);
  return {room->report, sizeof room->report, trace.size()};
}

/// The current call trace in ordinary code, named here, from the frame
/// that `caller` returns into outward. Where names do not leave the
/// runtime's frames out (a stripped program), those inward of it are not
/// shown either.
FixedText currentTraceReport(const void* caller) noexcept {
  ReportRoom* const room = reportRoom.load();
  if (room == nullptr) return noTraceReport();
  FixedText trace(room->report, sizeof room->report - messageRoom);
  try {
    std::vector<std::uintptr_t> raw;
    detail::captureRawTrace(raw, caller);
    const detail::NamedTrace named = detail::nameTrace(detail::RawTraceView(raw));
    appendCurrentTrace(trace, named.count(), [&](std::size_t i) {
      const detail::NamedLine line = named.lineAt(i);
      return TraceLine{line.procname, line.line, line.filename};
    });
  } catch (...) {  // no memory to name it
    trace.truncate(0);
    trace.append("No stack traceback available\n");
  }
  return {room->report, sizeof room->report, trace.size()};
}

std::string_view signalMessage(int signal) noexcept {
  switch (signal) {
    case SIGINT:
      return "SIGINT: Interrupted by Ctrl-C.\n";
    case SIGSEGV:
      return "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n";
    case SIGABRT:
      return "SIGABRT: Abnormal termination.\n";
    case SIGFPE:
      return "SIGFPE: Arithmetic error.\n";
    case SIGILL:
      return "SIGILL: Illegal operation.\n";
    case SIGPIPE:
      return "SIGPIPE: Pipe closed.\n";
    case SIGTERM:
      return "SIGTERM: Terminated.\n";
    default:
      return "unknown signal\n";
  }
}

/// Ends the process after a fault inside a fatal report: the first report's
/// message, without a trace, unless it is written already.
[[noreturn]] void stopAgain() noexcept {
  if (reportWritten == 0 && stoppedFor != 0) {
    detail::writeAll(STDERR_FILENO, "No stack traceback available\n");
    std::array<char, messageRoom> message{};
    detail::writeAll(STDERR_FILENO, stoppedFor == depthLimitStop ? depthLimitMessage(message)
                                                                 : signalMessage(stoppedFor));
  }
  _exit(1);
}

/// Makes the calling thread the one that reports. A second stop on it (a
/// fault while it reports) ends the process; one on any other thread waits
/// for the report, which ends the process.
void claimReport() noexcept {
  const pid_t self = gettid();
  pid_t none = 0;
  if (reporter.compare_exchange_strong(none, self)) return;
  if (none == self) stopAgain();
  for (;;) pause();
}

void handleSignal(int signal, siginfo_t* info, void* context) {
  detail::platform::leaveCallIntoNoCode(signal, info, context);
  signalHandler(signal);
}

}  // namespace

void installFatalStops() noexcept {
  if (reportRoom.load() == nullptr) {
    void* const room = mmap(nullptr, sizeof(ReportRoom), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room != MAP_FAILED) reportRoom.store(static_cast<ReportRoom*>(room));
  }
  setChainCallbacks({detail::ensureAlternateStack, callDepthLimitReached});
  registerSignalHandler();
}

void registerSignalHandler() noexcept {
  detail::ensureAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = handleSignal;
  // A fault inside the handler must reach it again, to end the process with
  // status 1; the asynchronous signals wait, the process ends before them.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGPIPE);
  sigaddset(&action.sa_mask, SIGTERM);
  for (const int signal : handledSignals) sigaction(signal, &action, nullptr);
}

void signalHandler(int signal) noexcept {
  claimReport();
  stoppedFor = signal;
  FixedText report = signalTraceReport();
  report.append(signalMessage(signal));
  detail::writeAll(STDERR_FILENO, report.view());
  reportWritten = 1;
  tellStopHook(signalMessage(signal));
  // The normal exit would run destructors and take locks that the
  // interrupted code may hold; only the buffered output is worth saving.
  writeBufferedOutput();
  _exit(1);
}

[[gnu::noinline]] void callDepthLimitReached() noexcept {
  claimReport();
  stoppedFor = depthLimitStop;
  FixedText report = currentTraceReport(__builtin_return_address(0));
  std::array<char, messageRoom> message{};
  report.append(depthLimitMessage(message));
  detail::writeAll(STDERR_FILENO, report.view());
  reportWritten = 1;
  tellStopHook("call depth limit reached");
  std::exit(1);
}

void raiseOutOfMem() noexcept {
  detail::writeAll(STDERR_FILENO, "out of memory\n");
  // The normal exit flushes standard output; should it need memory itself,
  // the second call ends the process at once.
  if (outOfMemoryBefore != 0) _exit(1);
  outOfMemoryBefore = 1;
  tellStopHook("out of memory");
  std::exit(1);
}

namespace detail {

void setStopHook(StopHook hook) noexcept {
  stopHook.store(hook);
}

void tellStopHook(std::string_view what) noexcept {
  const StopHook hook = stopHook.exchange(nullptr);
  if (hook == nullptr) return;
  char line[messageRoom];
  FixedText text(line, sizeof line - 1);
  text.append(what.substr(0, what.find('\n')));
  line[text.size()] = '\0';
  hook(line);
}

}  // namespace detail

}  // namespace runtime
