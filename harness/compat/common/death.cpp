#include "harness/compat/common/death.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <regex>

namespace unittest::compat {

namespace {

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

[[noreturn]] void runChild(const std::function<void()>& statement, int errorFd, int statusFd) {
  for (const int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGPIPE, SIGINT, SIGTERM})
    std::signal(signal, SIG_DFL);
  dup2(errorFd, STDERR_FILENO);
  const int nothing = open("/dev/null", O_WRONLY);
  if (nothing >= 0) dup2(nothing, STDOUT_FILENO);
  char said = 'R';
  try {
    statement();
  } catch (...) {
    said = 'T';
  }
  // What the statement left in the buffers is no death's output.
  (void)write(statusFd, &said, 1);
  _exit(0);
}

}  // namespace

ChildEnd runInChild(const std::function<void()>& statement) {
  ChildEnd end;
  int errorPipe[2];
  int statusPipe[2];
  if (pipe(errorPipe) != 0 || pipe(statusPipe) != 0) {
    end.failure = std::strerror(errno);
    return end;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    end.failure = std::strerror(errno);
    return end;
  }
  if (child == 0) {
    close(errorPipe[0]);
    close(statusPipe[0]);
    runChild(statement, errorPipe[1], statusPipe[1]);
  }
  close(errorPipe[1]);
  close(statusPipe[1]);
  end.errorOutput = readAll(errorPipe[0]);
  const std::string said = readAll(statusPipe[0]);
  close(errorPipe[0]);
  close(statusPipe[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  end.returned = said == "R";
  end.threw = said == "T";
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  end.signalled = WIFSIGNALED(status);
  end.signal = end.signalled ? WTERMSIG(status) : 0;
  return end;
}

bool containsMatch(std::string_view text, const std::string& pattern) {
  try {
    return std::regex_search(text.begin(), text.end(), std::regex(pattern, std::regex::extended));
  } catch (const std::regex_error&) {
    return false;
  }
}

std::string describe(const ChildEnd& end) {
  if (!end.failure.empty()) return "could not be run: " + end.failure;
  if (end.returned) return "returned without dying";
  if (end.threw) return "threw an exception";
  if (end.signalled)
    return "was killed by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) +
           ")";
  return "exited with status " + std::to_string(end.status);
}

}  // namespace unittest::compat
