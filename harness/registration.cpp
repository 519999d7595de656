#include "harness/registration.hpp"

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "harness/frames.hpp"
#include "harness/program.hpp"
#include "harness/run_selection.hpp"
#include "harness/run_state.hpp"

namespace unittest {

namespace detail {

namespace {

struct RegisteredSuite {
  TextRange name;
  const char* file;
  unsigned line;
  SuiteBody body;
};

/// Built on first use: registrations run during static initialisation, in
/// whatever order the files were linked.
std::vector<RegisteredSuite>& registeredSuites() {
  static std::vector<RegisteredSuite> suites;
  return suites;
}

bool before(const RegisteredSuite& a, const RegisteredSuite& b) {
  const int files = std::strcmp(a.file, b.file);
  return files != 0 ? files < 0 : a.line < b.line;
}

}  // namespace

bool registerSuite(TextRange name, const char* file, unsigned line, SuiteBody body) noexcept {
  try {
    registeredSuites().push_back({name, file, line, body});
    return true;
  } catch (...) {
    // Out of memory before main: nothing could report it yet.
    std::terminate();
  }
}

}  // namespace detail

void runRegisteredSuites() {
  // The command line's order and count are known once the filters are read.
  ensureInitialized();
  std::vector<detail::RegisteredSuite> suites = detail::registeredSuites();
  std::stable_sort(suites.begin(), suites.end(), detail::before);
  std::optional<std::mt19937_64> random;
  if (const auto seed = shuffleSeed()) random.emplace(*seed);
  for (long run = 0; run < repeatCount(); ++run) {
    // Each repetition runs the same tests again, under the same names.
    if (run > 0) detail::forgetTestNames();
    if (random) std::shuffle(suites.begin(), suites.end(), *random);
    for (const detail::RegisteredSuite& suite : suites) runSuite(suite.name, suite.body);
  }
}

int runProgram(int argc, char* argv[]) {
  return runProgram(argc, argv, [] { runRegisteredSuites(); });
}

}  // namespace unittest
