// The run state of the harness: the settings read once at start-up, the
// reporters, the filters, the running test and the program result, with
// the one lock that lets checks fail in any thread. The frames above it
// (`test.hpp`) and the failure step (`failure.hpp`) use it; it knows
// neither.
//
// Every event reaches the reporters in `formatters`; when none is
// registered, the first frame registers the reporters that the settings ask
// for (the console reporter, and the JUnit reporter with a report path).
// Command-line arguments are test filters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harness/reporter.hpp"
#include "harness/run_selection.hpp"  // IWYU pragma: export
#include "harness/selection.hpp"
#include "harness/settings.hpp"

namespace unittest {

/// The reporters that receive every event, in registration order; owned,
/// none null. One list per thread: a thread that runs no test of its own
/// reports through the list of the thread whose test is running.
extern thread_local std::vector<std::unique_ptr<OutputFormatter>> formatters;
/// Texts gathered by this thread that no reporter has received yet.
extern thread_local std::vector<std::string> checkpoints;

/// What exists once per process. The harness changes it under its lock;
/// read it from test code only while no other thread reports.
struct RunState {
  /// The environment's settings, read once: by `startUp`, or by the first
  /// frame of a program that did not call it. `settings.abortOnError` ends
  /// the process at the first failure.
  Settings settings;
  bool settingsRead = false;
  /// The name of the suite being run; kept after the outermost suite ends.
  std::string testSuiteName;
  /// The exit status: 0 until a test that ran fails, then 1.
  int programResult = 0;
};

/// The run state of this process.
extern RunState runState;

/// The status to end the program with: flushes standard output and answers
/// the program result, or 1 after a line on standard error when a report
/// was lost, so that a lost report never passes for success. Says on
/// standard error when the filters selected no test.
[[nodiscard]] int exitStatus();

/// The harness's start-up step: reads the settings, `abortOnError` among them.
void startUp();

/// Registers the reporters when this thread has none, and reads the filters
/// from the command line the first time.
void ensureInitialized();

}  // namespace unittest
