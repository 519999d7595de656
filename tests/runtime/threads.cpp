// Fatal stops on worker threads: a raise and a foreign throw that no one
// catches, a null write, a stack overflow, and two threads faulting at
// once, which must give one report. The first argument picks the case.
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"

namespace {

int* volatile nowhere = nullptr;
std::atomic<int> ready{0};

void writeNull() {
  *nowhere = 1;  // @null-write
}

int overflowStack(int depth) {
  volatile char frame[16 * 1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 1 << 30) return 0;  // far past any stack
  return overflowStack(depth + 1) + frame[0];
}

void raiseIndex() {
  runtime::raiseIndexError2(5, 1);  // @raise
}

void throwForeign() {
  throw std::runtime_error("thrown on a worker");  // @throw
}

/// Both workers wait for each other, then fault in the same place.
void faultTogether() {
  ready.fetch_add(1);
  while (ready.load() < 2) {
  }
  writeNull();  // @together-call
}

void work(std::string_view name) {
  if (name == "raise") raiseIndex();                              // @raise-call
  if (name == "throw") throwForeign();                            // @throw-call
  if (name == "null-write") writeNull();                          // @null-call
  if (name == "overflow") std::printf("%d\n", overflowStack(0));  // @overflow-call
}

void runCase(std::string_view name) {
  std::vector<std::thread> workers;
  if (name == "two-faults") {
    for (int i = 0; i < 2; ++i) workers.emplace_back(faultTogether);
  } else {
    workers.emplace_back(work, name);
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::programName = "options";
  runtime::startRuntime();
  runCase(argc > 1 ? argv[1] : "");
  return 0;
}
