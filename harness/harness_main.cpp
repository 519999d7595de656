// The main function of `options::harness_main`: the registered suites, with
// the command line's options.
#include "harness/command_line.hpp"
#include "harness/registration.hpp"

int main(int argc, char* argv[]) {
  unittest::acceptOptions();
  return unittest::runProgram(argc, argv);
}
