// Real faults in an optimised build without the frame chain: a null
// dereference and a stack overflow, which the handler reports from its
// alternate stack, with the trace that the unwinder finds.
#include <sys/resource.h>

#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/runtime.hpp"

namespace {

int readNull() {
  int* volatile pointer = nullptr;
  return *pointer;
}

__attribute__((noinline)) int overflowStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 1 << 30) return 0;  // far past any stack
  return overflowStack(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char* argv[]) {
  // A known stack size, whatever the caller's limit.
  const rlimit stack{8 << 20, 8 << 20};
  setrlimit(RLIMIT_STACK, &stack);
  runtime::programName = "options";  // the name its traces show for main
  runtime::startRuntime();
  const std::string_view name = argc > 1 ? argv[1] : "";
  if (name == "null") return readNull();
  // Not a tail call: main stays on the stack, the trace's outermost frame.
  if (name == "overflow") return overflowStack(0) + 1;
  return 0;
}
