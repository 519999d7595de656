#include "harness/compat/common/registry.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>

#include "harness/compat/common/outcome.hpp"
#include "harness/compat/common/report.hpp"
#include "harness/run_selection.hpp"
#include "harness/run_state.hpp"
#include "harness/test.hpp"
#include "runtime/cmdline.hpp"

namespace unittest::compat {

std::vector<RegisteredTest>& registeredTests() {
  static std::vector<RegisteredTest> tests;
  return tests;
}

bool registerTest(RegisteredTest test) {
  try {
    registeredTests().push_back(std::move(test));
  } catch (...) {
    // Out of memory before main: nothing could report it yet.
    std::terminate();
  }
  return true;
}

namespace {

using Suite = SelectedSuite;

}  // namespace

std::vector<SelectedSuite> selectedSuites(const PeerSelection& selection) {
  const std::string program(
      runtime::executableName(runtime::cmdCount > 0 ? runtime::cmdLine[0] : nullptr));
  std::vector<Suite> suites;
  for (const RegisteredTest& test : registeredTests()) {
    const bool chosen = selection.selects ? selection.selects(test) : true;
    if (!chosen || (test.hidden && !(selection.runsHidden && selection.selects))) continue;
    const std::string& name = test.suite.empty() ? program : test.suite;
    auto suite =
        std::find_if(suites.begin(), suites.end(), [&](const Suite& s) { return s.name == name; });
    if (suite == suites.end()) suite = suites.insert(suites.end(), Suite{name, {}});
    suite->tests.push_back(&test);
  }
  return suites;
}

int writeListing(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

namespace {

void runOne(const RegisteredTest& test) {
  runTest(test.name, [&] {
    forgetFatalFailure();
    if (test.skipped) skip();
    runExpecting(test.expected, test.body);
  });
}

/// The suite's tests, with the set-up and tear-down of each fixture around
/// the tests of it that run.
void runSuiteTests(const Suite& suite) {
  std::vector<void (*)()> setUp;
  // A listing runs no test, so no fixture's set-up either.
  const bool listing = runState.settings.listTests;
  for (const RegisteredTest* test : suite.tests) {
    if (test->setUpSuite != nullptr && !listing && shouldRun(suite.name, test->name) &&
        std::find(setUp.begin(), setUp.end(), test->setUpSuite) == setUp.end()) {
      setUp.push_back(test->setUpSuite);
      test->setUpSuite();
    }
    runOne(*test);
  }
  for (const RegisteredTest* test : suite.tests) {
    if (test->tearDownSuite == nullptr) continue;
    const auto done = std::find(setUp.begin(), setUp.end(), test->setUpSuite);
    if (done == setUp.end()) continue;
    setUp.erase(done);
    test->tearDownSuite();
  }
}

}  // namespace

void runRegisteredTests(const PeerSelection& selection) {
  ensureInitialized();
  std::vector<Suite> suites = selectedSuites(selection);
  // A selection of no test still announces the program's suite, as a run of
  // the harness's own whose filters select nothing.
  if (suites.empty())
    suites.push_back(Suite{
        std::string(runtime::executableName(runtime::cmdCount > 0 ? runtime::cmdLine[0] : nullptr)),
        {}});
  std::optional<std::mt19937_64> random;
  if (const auto seed = shuffleSeed()) random.emplace(*seed);
  for (long run = 0; run < repeatCount(); ++run) {
    // Each repetition runs the same tests again, under the same names.
    if (run > 0) detail::forgetTestNames();
    if (random) {
      std::shuffle(suites.begin(), suites.end(), *random);
      for (Suite& suite : suites) std::shuffle(suite.tests.begin(), suite.tests.end(), *random);
    }
    for (const Suite& suite : suites) {
      runSuite(suite.name, [&] { runSuiteTests(suite); });
    }
  }
}

}  // namespace unittest::compat
