#include "harness/registration.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "harness/program.hpp"
#include "harness/test.hpp"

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
  std::vector<detail::RegisteredSuite> suites = detail::registeredSuites();
  std::stable_sort(suites.begin(), suites.end(), detail::before);
  for (const detail::RegisteredSuite& suite : suites) runSuite(suite.name, suite.body);
}

int runProgram(int argc, char* argv[]) {
  return runProgram(argc, argv, [] { runRegisteredSuites(); });
}

}  // namespace unittest
