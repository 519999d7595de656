/*
 * Runs a statement in a forked child and judges how that child ended. `runInChild` makes one pipe
 * for the child's standard error and one for a mark byte, reads both to their end, then adds the
 * wait status to a `ChildEnd`. The mark tells a statement that returned from one that called
 * `_exit(0)`, since both leave status 0. `judgeDeath` compares the result with the expected death
 * and reports any mismatch.
 */
#include "harness/death.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include "harness/failure.hpp"
#include "runtime/assertion.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/trace.hpp"

namespace unittest::detail {

namespace {

/// What the child writes on its own pipe when the statement returned, or
/// (peer's rules) when an exception left it.
constexpr char returnedMark = 'R';
constexpr char threwMark = 'T';

[[noreturn]] void endChild(int markPipe, char mark) {
  const ssize_t written = write(markPipe, &mark, 1);
  (void)written;
  // `_exit` skips exit handlers, static destructors and stdio flushing, so the child does not
  // repeat cleanup that belongs to the parent.
  _exit(0);
}

// Signal handlers survive a fork. The default actions let these signals end the child, so that its
// wait status names them.
void giveSignalsBack() {
  for (const int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGPIPE, SIGINT, SIGTERM})
    std::signal(signal, SIG_DFL);
}

[[noreturn]] void beChild(void (*statement)(void*), void* context, ChildRules rules, int errorPipe,
                          int markPipe) {
  if (rules == ChildRules::peer) giveSignalsBack();
  const int nowhere = open("/dev/null", O_WRONLY);
  std::fflush(nullptr);
  if (nowhere >= 0) dup2(nowhere, STDOUT_FILENO);
  dup2(errorPipe, STDERR_FILENO);
  try {
    statement(context);
  } catch (...) {
    if (rules == ChildRules::peer) endChild(markPipe, threwMark);
    // Without the peer rules, an exception ends the child with status 1, which `Way::any` accepts
    // as a death. The flush is needed because `_exit` drops buffered text.
    runtime::reportUnhandledError(runtime::exceptionRecord(std::current_exception()));
    std::fflush(nullptr);
    _exit(1);
  }
  // What the statement left in the buffers is no death's output.
  endChild(markPipe, returnedMark);
}

// Reads until every write end of the pipe is closed. An interrupted read is tried again; another
// error returns what has arrived so far.
std::string readAll(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

std::string endText(const ChildEnd& end) {
  if (end.returned) return "returned";
  if (end.signalled) return "was killed by signal " + std::to_string(end.number);
  return "exited with status " + std::to_string(end.number);
}

std::string deathText(Death death) {
  switch (death.way) {
    case Death::Way::any:
      return "dies";
    case Death::Way::exitStatus:
      return "exits with status " + std::to_string(death.number);
    case Death::Way::signal:
      return "is killed by signal " + std::to_string(death.number);
  }
  return {};
}

bool endedAsExpected(Death death, const ChildEnd& end) {
  if (end.returned) return false;
  switch (death.way) {
    case Death::Way::any:
      return end.signalled || end.number != 0;
    case Death::Way::exitStatus:
      return !end.signalled && end.number == death.number;
    case Death::Way::signal:
      return end.signalled && end.number == death.number;
  }
  return false;
}

}  // namespace

ChildEnd runInChild(void (*statement)(void*), void* context, ChildRules rules) {
  int errors[2];
  int marks[2];
  if (pipe(errors) != 0) runtime::sysFatal<runtime::IOError>("cannot make a pipe for a death test");
  if (pipe(marks) != 0) {
    close(errors[0]);
    close(errors[1]);
    runtime::sysFatal<runtime::IOError>("cannot make a pipe for a death test");
  }
  // Text still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(errors[0]);
    close(marks[0]);
    beChild(statement, context, rules, errors[1], marks[1]);
  }
  // The parent must close its own write ends, or `readAll` would never see the end of the pipes.
  close(errors[1]);
  close(marks[1]);
  ChildEnd end;
  if (child < 0) {
    close(errors[0]);
    close(marks[0]);
    runtime::sysFatal<runtime::IOError>("cannot start the child of a death test");
  }
  // Reading comes before waiting: a child that fills the pipe blocks until it is read, so waiting
  // first could hang both processes.
  end.standardError = readAll(errors[0]);
  const std::string mark = readAll(marks[0]);
  end.returned = mark == std::string(1, returnedMark);
  end.threw = mark == std::string(1, threwMark);
  close(errors[0]);
  close(marks[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.signalled = WIFSIGNALED(status);
  end.number = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return end;
}

void judgeDeath(const DeathCheck& check, Death death, const ChildEnd& end, bool errorMatched,
                const std::string& errorExpected) {
  const bool ended = endedAsExpected(death, end);
  if (ended && errorMatched) return;
  markHeadline();
  checkpoint(runtime::positionText(
                 runtime::SourceLocation(check.file, check.place.line, check.place.column)) +
             ": Check failed: " + check.statement + " " + deathText(death));
  checkpoint(std::string(check.statement) + " " + endText(end));
  if (!errorMatched) {
    checkpoint("expected: a standard error that " + errorExpected);
    checkpoint("its standard error was:");
    std::string_view rest = end.standardError;
    while (!rest.empty()) {
      // The text "a\nb\n" gives the lines "a" and "b" with no empty third one. Without a final
      // line break, `cut` is `npos`, so the whole rest is taken and the loop ends.
      const std::size_t cut = rest.find('\n');
      checkpoint(std::string(rest.substr(0, cut)));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
  }
  reportFailure();
  if (check.endsTest) endRunningTest();
}

}  // namespace unittest::detail
