// The cost of naming a trace in a program with much debug information: the
// first trace (which reads the debug information) and later ones of the same
// frames, in the memory that each takes (resident and allocated). Their
// instructions are counted under callgrind, which run.sh starts with
// collection on in getStackTrace alone.
//
//   naming <traces> [depth]   names that many traces of a raise `depth`
//                             units down (80), each printed as
//                             "<resident KiB> <heap KiB> <text bytes>"
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "chain.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/trace.hpp"

namespace {

long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

long heapKiB() {
  return static_cast<long>(mallinfo2().uordblks / 1024);
}

runtime::UnpackDefect raised(int depth) {
  try {
    (void)step0(depth);
  } catch (runtime::UnpackDefect& e) {
    return e;
  }
  std::abort();
}

void measure(int depth) {
  runtime::UnpackDefect e = raised(depth);
  const long resident = residentKiB();
  const long heap = heapKiB();
  const std::string text = runtime::getStackTrace(e);
  std::printf("%ld %ld %zu\n", residentKiB() - resident, heapKiB() - heap, text.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int traces = argc > 1 ? std::atoi(argv[1]) : 2;
  const int depth = argc > 2 ? std::atoi(argv[2]) : 80;
  for (int i = 0; i < traces; ++i) measure(depth);
}
