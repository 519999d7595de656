// The self-check program `options`: runs the suite "options" and exits with
// 0 when every test that ran passed, 1 otherwise.
#include "harness/program.hpp"
#include "suite/options_suite.hpp"

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, "options", suite::runOptionsSuite);  // @main-call
}
