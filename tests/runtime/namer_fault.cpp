// Loaded into a program (LD_PRELOAD) to make the process that names its
// trace misbehave before the program's own start: NAMER_FAULT=hang waits
// for ever, crash stops on a fault, garbage writes text that is no trace.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

__attribute__((constructor)) void misbehave() {
  const char* fault = std::getenv("NAMER_FAULT");
  if (std::getenv("OPTIONS_TRACE_NAMER") == nullptr || fault == nullptr) return;
  const std::string_view which = fault;
  if (which == "hang") {
    for (;;) pause();
  } else if (which == "crash") {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
  } else if (which == "garbage") {
    constexpr std::string_view text = "garbage from a library's start\n";
    (void)!write(STDOUT_FILENO, text.data(), text.size());
  }
}

}  // namespace
