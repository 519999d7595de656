/*
 * Stores the command line and program name before starting the runtime, then the harness, and only
 * then calls watchForUnfinishedRun; endedByException reports a run cut short by an exception.
 */
#include "harness/program.hpp"

#include "harness/internal/unfinished_run.hpp"

namespace unittest::detail {

void startProgram(int argc, char* argv[], std::string_view programName) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::programName = programName;
  runtime::startRuntime();
  startUp();
  watchForUnfinishedRun(true, runState.programResult);
}

void endedByException() noexcept {
  runEnded(false);
}

}  // namespace unittest::detail
