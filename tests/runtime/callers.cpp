// Raises whose callers move their stack pointer after their entry: a call
// with arguments on the stack, a large value passed by value, a block taken
// with alloca. Each caller's line in the trace is that of its call. And a
// recursion in a test past the call depth limit, which counts the program's
// own routines only. The first argument picks the case.
#include <alloca.h>

#include <cstring>
#include <string_view>

#include "harness/unittest.hpp"
#include "runtime/exceptions.hpp"

namespace {

struct Large {
  long words[16];
};

// Keeps the values alive, so that the calls stay as written.
volatile long sink = 0;

[[noreturn]] void fail(long value) {
  sink = value;
  runtime::raiseIndexError2(value, 1);  // @fail-raise
}

void manyArguments(long a, long b, long c, long d, long e, long f, long g, long h) {
  fail(a + b + c + d + e + f + g + h);  // @many-fail
}

void byValue(Large large) {
  fail(large.words[15]);  // @value-fail
}

void withAlloca(std::size_t size) {
  auto* block = static_cast<char*>(alloca(size));
  std::memset(block, 1, size);
  fail(block[size - 1]);  // @alloca-fail
}

int recurse(int depth) {             // @recurse-entry
  if (depth == 1'000'000) return 0;  // far past the limit
  return recurse(depth + 1) + 1;     // @recurse-call
}

// The case to run, named by the first argument.
std::string_view name;

void runCase() {
  unittest::runSuite("callers", [] {                                         // @suite-call
    if (name == "stack-arguments") manyArguments(1, 2, 3, 4, 5, 6, 7, 8);    // @many-call
    if (name == "by-value") byValue(Large{{1, 2, 3}});                       // @value-call
    if (name == "alloca") withAlloca(static_cast<std::size_t>(sink) + 100);  // @alloca-call
    unittest::runTest("deep", [] {                                           // @test-call
      if (name == "depth") sink = recurse(0);                                // @depth-call
    });
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1) name = argv[1];
  return unittest::runProgram(1, argv, "options", runCase);  // @main-call
}
