// The lightest header of a file of tests: suites, tests and checks.
//
//   #include "harness/basic_test.hpp"
//
//   UNITTEST_SUITE("numbers") {
//     unittest::runTest("addition", [] { CHECK(1 + 1 == 2); });
//   }
//
// `runSuite`, `runTest` and `UNITTEST_SUITE`; `CHECK`, `CHECK_AS`,
// `REQUIRE`, `REQUIRE_AS` and `EXPECT`. Sections, context, what is raised,
// fixtures and the other kinds of test come with `harness/test.hpp`, which
// includes this one: a file of plain checks compiles in less time without
// them.
#pragma once

#include "harness/check.hpp"         // IWYU pragma: export
#include "harness/frames.hpp"        // IWYU pragma: export
#include "harness/registration.hpp"  // IWYU pragma: export
