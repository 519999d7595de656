/*
 * Sets the globals that the harness later reads for filters and report names.
 */
#include "harness/program.hpp"

namespace unittest::detail {

void startProgram(int argc, char* argv[], std::string_view programName) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  // When empty, reports take the executable's file name.
  runtime::programName = programName;
  runtime::startRuntime();
  startUp();
}

}  // namespace unittest::detail
