#include "harness/internal/unfinished_run.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness/internal/report_file.hpp"
#include "harness/internal/stable_text.hpp"
#include "runtime/runtime.hpp"

namespace unittest::detail {

namespace {

std::atomic<bool> watching{false};
std::atomic<bool> watchingWholeProgram{false};
std::atomic<bool> ended{false};
std::atomic<bool> stopped{false};
std::atomic<bool> testRunning{false};
/// Never destroyed: a stop during the exit's destructors still reads it.
/// Made with the watch, before any test starts.
StableText* runningTestName = nullptr;
/// TEST_PREMATURE_EXIT_FILE, kept for the end of the run.
std::string* prematureExitFile = nullptr;
/// The run state's program result.
const int* watchedResult = nullptr;
std::atomic<StopReport> stopReport{nullptr};

/// The line that names what did not finish: with write(2) alone, in one
/// piece for a name of any sane length.
void writeStopLine(const char* how, bool sayHow) noexcept {
  const bool inTest = testRunning.load();
  if (!inTest && !sayHow) return;
  ReportSink line(STDERR_FILENO);
  if (inTest) {
    line.append("Error: the test ");
    line.append(runningTestName->view());
    line.append(" did not finish");
  } else {
    line.append("Error: the run did not finish");
  }
  if (sayHow) {
    line.append(": ");
    line.append(how);
  }
  line.append("\n");
  (void)line.finish();
}

/// The line that names what did not finish, and the report; once.
void reportStop(const char* how, bool sayHow) noexcept {
  if (stopped.exchange(true)) return;
  writeStopLine(how, sayHow);
  if (const StopReport write = stopReport.load()) write(how);
}

void onFatalStop(const char* how) noexcept {
  if (!ended.load()) reportStop(how, false);
}

/// Whether an exit now leaves the run unfinished.
bool unfinished() noexcept {
  return !ended.load() &&
         (testRunning.load() || watchingWholeProgram.load() || *watchedResult != 0);
}

[[noreturn]] void endUnfinished(const char* how) noexcept {
  reportStop(how, true);
  std::fflush(nullptr);
  _exit(1);
}

void onExit(int status, void* /*unused*/) {
  if (!unfinished()) return;
  const std::string how = "exit(" + std::to_string(status) + ") was called";
  endUnfinished(how.c_str());
}

void onQuickExit() {
  if (unfinished()) endUnfinished("quick_exit was called");
}

/// A forked child (a death test's, a helper's) ends as it likes: its end is
/// not the run's, and its parent still writes the report.
void forgetRunInChild() {
  ended.store(true);
}

void createPrematureExitFile() {
  const char* path = std::getenv("TEST_PREMATURE_EXIT_FILE");
  if (path == nullptr || path[0] == '\0') return;
  prematureExitFile =
      new std::string(path);  // NOLINT(cppcoreguidelines-owning-memory): for the whole run
  const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace

void watchForUnfinishedRun(bool wholeProgram, const int& runResult) {
  if (wholeProgram) watchingWholeProgram.store(true);
  if (watching.exchange(true)) return;
  watchedResult = &runResult;
  runningTestName = new StableText;  // NOLINT(cppcoreguidelines-owning-memory): see its comment
  createPrematureExitFile();
  runtime::setFatalStopHook(onFatalStop);
  ::on_exit(onExit, nullptr);
  ::pthread_atfork(nullptr, nullptr, forgetRunInChild);
  std::at_quick_exit(onQuickExit);
}

void setStopReport(StopReport write) noexcept {
  stopReport.store(write);
}

void runEnded(bool complete) noexcept {
  ended.store(true);
  if (complete && prematureExitFile != nullptr) ::unlink(prematureExitFile->c_str());
}

void noteTestStarted(std::string_view suiteName, std::string_view testName) {
  // A frame outside any watched program (no runProgram, no ensureInitialized) names none.
  if (runningTestName == nullptr) return;
  testRunning.store(false);
  runningTestName->clear();
  runningTestName->append(suiteName);
  runningTestName->append("::");
  runningTestName->append(testName);
  testRunning.store(true);
}

void noteTestEnded() noexcept {
  testRunning.store(false);
}

}  // namespace unittest::detail
