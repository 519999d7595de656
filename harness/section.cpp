#include "harness/section.hpp"

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "harness/internal/running_test.hpp"
#include "harness/internal/sections.hpp"

namespace unittest::detail {

namespace {

/// One entered section.
struct Entered {
  std::string name;
  int uncaught;                   ///< exceptions in flight when it was entered
  bool passedUnfinished = false;  ///< a section inside it is still to run
};

/// The sections of the running test in this thread.
struct SectionRuns {
  std::vector<Entered> path;
  std::set<std::string> finished;        ///< paths, names joined by '\n'
  bool leftOne = false;                  ///< this run has left a section
  bool more = false;                     ///< a section is still to run
  std::vector<std::string> unwoundPath;  ///< where an exception left the sections
};

thread_local SectionRuns runs;

/// The entered sections' names, joined by '\n'.
std::string pathKey() {
  std::string joined;
  for (const Entered& entered : runs.path) {
    if (!joined.empty()) joined += '\n';
    joined += entered.name;
  }
  return joined;
}

std::string key(TextRange name) {
  std::string joined = pathKey();
  if (!runs.path.empty()) joined += '\n';
  joined.append(name.data(), name.size());
  return joined;
}

}  // namespace

bool enterSection(TextRange name) {
  if (runs.finished.contains(key(name))) return false;
  if (runs.leftOne) {
    // Another run enters it.
    runs.more = true;
    if (!runs.path.empty()) runs.path.back().passedUnfinished = true;
    return false;
  }
  runs.path.push_back({std::string(name.data(), name.size()), std::uncaught_exceptions()});
  return true;
}

void leaveSection() noexcept {
  Entered& left = runs.path.back();
  const bool unwinding = std::uncaught_exceptions() > left.uncaught;
  try {
    if (unwinding && !runs.leftOne) {
      // The innermost section that the exception leaves is done; the test
      // runs again for the sections after it, which this run never saw.
      runs.unwoundPath.clear();
      for (const Entered& entered : runs.path) runs.unwoundPath.push_back(entered.name);
      runs.finished.insert(pathKey());
      runs.more = true;
    } else if (unwinding || left.passedUnfinished) {
      runs.more = true;
      if (runs.path.size() > 1) runs.path[runs.path.size() - 2].passedUnfinished = true;
    } else {
      runs.finished.insert(pathKey());
    }
  } catch (...) {
    // Out of memory: the section is not marked, and runs no more.
  }
  runs.leftOne = true;
  runs.path.pop_back();
}

bool anotherRun() {
  const bool again = runs.more && runningTest && runningTest->status != TestStatus::SKIPPED;
  runs.path.clear();
  runs.leftOne = false;
  runs.more = false;
  runs.unwoundPath.clear();
  if (!again) runs.finished.clear();
  return again;
}

void startSections() {
  runs = SectionRuns{};
}

std::string sectionLine() {
  std::vector<std::string> names;
  for (const Entered& entered : runs.path) names.push_back(entered.name);
  if (names.empty()) names = runs.unwoundPath;
  if (names.empty()) return {};
  std::string line = "In section: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += " / ";
    line += names[i];
  }
  return line;
}

}  // namespace unittest::detail
