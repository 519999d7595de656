// Suites that register themselves, one or more in any file of a program:
//
//   UNITTEST_SUITE("parsing") {
//     unittest::runTest("empty input", [] { CHECK(parse("").isNone()); });
//   }
//
//   int main(int argc, char* argv[]) { return unittest::runProgram(argc, argv); }
//
// `runProgram` with no suites runs every registered suite, ordered by the
// path of its source file and then its line, whatever the order in which
// the files were linked. A program that names its suites may run the
// registered ones among them with `runRegisteredSuites()`.
#pragma once

#include "harness/condition_text.hpp"
#include "harness/macro_names.hpp"
#include "runtime/source_location.hpp"

namespace unittest {

namespace detail {
using SuiteBody = void (*)();
/// Adds a suite to the program's; called while the program starts.
bool registerSuite(TextRange name, const char* file, unsigned line, SuiteBody body) noexcept;
}  // namespace detail

/// Runs every registered suite, by source file path and then line.
void runRegisteredSuites();

/// The main function of a program of registered suites; see `runProgram`.
int runProgram(int argc, char* argv[]);

}  // namespace unittest

/// Registers the suite `name` whose body follows in braces.
#define UNITTEST_SUITE(name) \
  UNITTEST_DETAIL_SUITE(name, UNITTEST_DETAIL_JOIN(unittestSuiteBody, __LINE__))

#define UNITTEST_DETAIL_SUITE(name, body)                                                       \
  static void body();                                                                           \
  [[maybe_unused]] static const bool UNITTEST_DETAIL_JOIN(body, Registered) =                   \
      ::unittest::detail::registerSuite(name, ::runtime::SourceLocation::current().file_name(), \
                                        ::runtime::SourceLocation::current().line(), &body);    \
  static void body()
