// The tests that a peer's registration macros declare, kept until the
// compatibility main runs them through the harness's own frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness/compat/common/expected.hpp"

namespace unittest::compat {

struct RegisteredTest {
  std::string suite;  ///< empty: the program's name
  std::string name;
  const char* file = "";
  unsigned line = 0;
  std::vector<std::string> tags;  ///< without brackets
  bool hidden = false;            ///< runs only when named (Catch2's [.], DISABLED_)
  bool skipped = false;           ///< reported as skipped, never run
  Expected expected = Expected::pass;
  std::function<void()> body;
  /// Run before the first and after the last test of its suite that runs
  /// (GoogleTest's SetUpTestSuite and TearDownTestSuite); may be null.
  void (*setUpSuite)() = nullptr;
  void (*tearDownSuite)() = nullptr;
};

/// Adds a test; called while the program starts. Always true.
bool registerTest(RegisteredTest test);

/// The tests in registration order.
[[nodiscard]] std::vector<RegisteredTest>& registeredTests();

/// Which registered tests a peer's command line selects, and whether a
/// hidden one was named by it.
struct PeerSelection {
  std::function<bool(const RegisteredTest&)> selects;  ///< empty: all shown ones
  bool runsHidden = false;                             ///< hidden ones too, when selected
};

/// The selected tests of one suite, in registration order.
struct SelectedSuite {
  std::string name;
  std::vector<const RegisteredTest*> tests;
};

/// The tests that `selection` selects, by suite, each suite where its first
/// test was registered: what a run runs, and what a peer's listing lists.
[[nodiscard]] std::vector<SelectedSuite> selectedSuites(const PeerSelection& selection);

/// Writes `text` on standard output; status 0, or 1 when it could not be
/// written, for a main that lists instead of running.
[[nodiscard]] int writeListing(const std::string& text);

/// Runs the selected tests as suites of the harness, each suite where its
/// first test was registered; the harness's order, repeat and listing.
void runRegisteredTests(const PeerSelection& selection);

}  // namespace unittest::compat
