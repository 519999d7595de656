// Fatal stops at known points: a signal raised, the call depth limit, an
// allocation that cannot be met, a write to a closed pipe at the exit, and
// signals from outside while the program writes. The first argument picks
// the case.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr struct {
  std::string_view name;
  int number;
} signalsByName[] = {{"SIGINT", SIGINT},   {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT},
                     {"SIGFPE", SIGFPE},   {"SIGILL", SIGILL},   {"SIGPIPE", SIGPIPE},
                     {"SIGTERM", SIGTERM}, {"SIGBUS", SIGBUS}};

void sendSignal(int number) {
  std::raise(number);  // @raise
}

int recurse(int depth) {             // @recurse-entry
  if (depth == 1'000'000) return 0;  // far past the limit
  return recurse(depth + 1) + 1;     // @recurse-call
}

// Where the allocation goes, so that the compiler cannot leave it out.
char* volatile keptAllocation = nullptr;

void allocateTooMuch() {
  volatile std::size_t size = std::size_t{1} << 62;
  std::printf("before the allocation\n");  // buffered: the exit must write it
  keptAllocation = new char[size];
}

void writeToClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  std::printf("lost\n");  // buffered; the exit's flush meets the closed pipe
}

/// Writes lines until a signal stops the process.
[[noreturn]] void writeForever() {
  for (;;) {
    std::fputs("a line that the report must not be mixed into\n", stdout);
    std::fflush(stdout);
  }
}

void runCase(std::string_view name) {
  for (const auto& entry : signalsByName) {
    if (name == entry.name) sendSignal(entry.number);  // @send-call
  }
  if (name == "depth") std::printf("%d\n", recurse(0));  // @depth-call
  if (name == "oom") allocateTooMuch();
  if (name == "pipe-at-exit") writeToClosedPipe();
  if (name == "write-forever") writeForever();
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::programName = "options";  // the name its traces show for main
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // SIGBUS dumps core by default
  runtime::startRuntime();
  runCase(argc > 1 ? argv[1] : "");  // @main-call
  return 0;
}
