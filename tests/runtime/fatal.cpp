// Fatal stops at known points: a signal raised, real faults (a null
// write, a division by zero, a stack overflow), the call depth limit, an
// allocation that cannot be met, a write to a closed pipe at the exit, a
// signal in a static initialiser, and signals from outside while the program
// writes, allocates, prints or raises. The first argument picks the case.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/internal/signals/alternate_stack.hpp"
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

// With FATAL_EARLY_SIGNAL set, a signal arrives in a static initialiser,
// before main and before the runtime is started.
const bool raisedEarly = std::getenv("FATAL_EARLY_SIGNAL") != nullptr && std::raise(SIGINT) == 0;

int* volatile nowhere = nullptr;
volatile int zero = 0;

void writeNull() {
  *nowhere = 1;  // @null-write
}

// A fault in a frame whose frame pointer is gone: in a debug build the
// unwinder finds the frames above through it, and faults too.
[[gnu::noinline]] void writeNullWithoutFramePointer() {
#if defined(__x86_64__)
  asm volatile("xor %%ebp, %%ebp\n\tmovb $0, (%%rbp)" ::: "memory");
#elif defined(__aarch64__)
  asm volatile("mov x29, xzr\n\tstrb wzr, [x29]" ::: "memory");
#else
  writeNull();
#endif
}

int divideByZero() {
  return 100 / zero;  // @divide
}

int overflowStack(int depth) {
  volatile char frame[16 * 1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 1 << 30) return 0;  // far past any stack
  return overflowStack(depth + 1) + frame[0];
}

/// Tells the caller it is busy now, then does `work` until a signal stops
/// the process.
template <class Work>
[[noreturn]] void busyForever(Work&& work) {
  std::fputs("busy\n", stdout);
  std::fflush(stdout);
  for (;;) work();
}

// Where the allocations go, so that the compiler cannot leave them out.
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

// With FATAL_MEASURE_STACK set, a report on the main thread runs on an
// alternate stack of the program's own, of the runtime's size and filled
// with a pattern, and the stop hook says how much of it the report used.
constexpr unsigned char untouched = 0xa5;
alignas(16) unsigned char measuredStack[runtime::detail::alternateStackSize];

void tellStackUsed(const char* /*what*/) noexcept {
  std::size_t unused = 0;
  while (unused < sizeof measuredStack && measuredStack[unused] == untouched) ++unused;
  char text[64];
  const int length = std::snprintf(text, sizeof text, "alternate stack used: %zu of %zu bytes\n",
                                   sizeof measuredStack - unused, sizeof measuredStack);
  if (length > 0) (void)!write(STDERR_FILENO, text, static_cast<std::size_t>(length));
}

void measureAlternateStack() {
  std::memset(measuredStack, untouched, sizeof measuredStack);
  stack_t own{};
  own.ss_sp = measuredStack;
  own.ss_size = sizeof measuredStack;
  sigaltstack(&own, nullptr);
  runtime::setFatalStopHook(tellStackUsed);
}

void runCase(std::string_view name) {
  for (const auto& entry : signalsByName) {
    if (name == entry.name) sendSignal(entry.number);  // @send-call
  }
  if (name == "depth") std::printf("%d\n", recurse(0));  // @depth-call
  if (name == "oom") allocateTooMuch();
  if (name == "pipe-at-exit") writeToClosedPipe();
  if (name == "write-forever") writeForever();
  if (name == "null-write") writeNull();                      // @null-call
  if (name == "divide") std::printf("%d\n", divideByZero());  // @divide-call
  if (name == "smashed-frame") writeNullWithoutFramePointer();
  if (name == "stack-overflow") std::printf("%d\n", overflowStack(0));
  if (name == "malloc-forever") {
    busyForever([] {
      keptAllocation = static_cast<char*>(std::malloc(std::rand() % 4096 + 1));
      std::free(keptAllocation);
    });
  }
  if (name == "printf-forever") {
    static FILE* const sink = std::fopen("/dev/null", "w");
    busyForever([] { std::fprintf(sink, "%s %d %f\n", "busy", std::rand(), 1.5); });
  }
  if (name == "raise-forever") {
    busyForever([] {
      try {
        runtime::raiseIndexError2(std::rand(), 1);
      } catch (const runtime::IndexDefect&) {
      }
    });
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::programName = "options";  // the name its traces show for main
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // SIGBUS dumps core by default
  runtime::startRuntime();
  if (std::getenv("FATAL_MEASURE_STACK") != nullptr) measureAlternateStack();
  runCase(argc > 1 ? argv[1] : "");  // @main-call
  (void)raisedEarly;
  return 0;
}
