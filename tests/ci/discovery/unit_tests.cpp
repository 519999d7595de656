// Tests with every verdict, names that a filter, a line or an XML file finds
// hard, checks that fail in threads, tests written inside tests, and tests
// that exist in one build configuration only.
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "harness/unittest.hpp"
#include "runtime/exceptions.hpp"

namespace {

using unittest::runTest;

void inThreads(int count, void (*body)()) {
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(body);
  for (std::thread& thread : threads) thread.join();
}

void unitSuites() {
  unittest::runSuite("unit", [] {
    runTest("passes", [] { CHECK(2 * 2 == 4); });
    runTest("skips", [] { unittest::skip("not here"); });
    runTest("fails", [] { CHECK(2 * 2 == 5); });
    runTest("throws", [] { runtime::raiseOverflow(); });
    // Its name as a plain filter also selects the failing test after it.
    runTest("a*b::c", [] { CHECK(true); });
    runTest("aXb::c", [] { CHECK(false); });
    runTest("semi;colon [bracket", [] { CHECK(true); });
    runTest("line\nbreak", [] { CHECK(true); });
    runTest("not XML \xEF\xBF\xBF", [] { CHECK(true); });
    runTest("fails in a thread", [] { inThreads(1, [] { CHECK(2 * 2 == 5); }); });
    runTest("fails in eight threads", [] {
      inThreads(8, [] {
        for (int i = 0; i < 250; ++i) CHECK(i < 0);
      });
    });
    runTest("passes in eight threads", [] { inThreads(8, [] { CHECK(2 * 2 == 4); }); });
    runTest("outer", [] { runTest("inner", [] { CHECK(true); }); });
    // Tests that do not finish: none of them may pass.
    runTest("fails, then exits", [] {
      CHECK(2 * 2 == 5);
      std::exit(0);
    });
    runTest("exits", [] { std::exit(0); });
    runTest("crashes", [] { std::raise(SIGSEGV); });
    runTest("requires in a thread", [] { std::thread([] { REQUIRE(2 * 2 == 5); }).join(); });
#ifdef NDEBUG
    runTest("release only", [] { CHECK(true); });
#else
    runTest("debug only", [] { CHECK(true); });
#endif
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, unitSuites);
}
