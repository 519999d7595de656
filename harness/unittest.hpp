// The check harness, module `unittest`.
//
//   #include "harness/unittest.hpp"
//
//   unittest::runSuite("numbers", [&] {
//     unittest::runTest("addition", [&] {
//       CHECK(1 + 1 == 2);
//       EXPECT(runtime::OverflowDefect) { runtime::checkedAdd(INT64_MAX, 1); };
//     });
//   });
//
// Arguments of the program select tests ("suite::test", "test", with one
// "*" wildcard); the console report goes to standard output.
#pragma once

#include "harness/check.hpp"          // IWYU pragma: export
#include "harness/console.hpp"        // IWYU pragma: export
#include "harness/failure.hpp"        // IWYU pragma: export
#include "harness/junit.hpp"          // IWYU pragma: export
#include "harness/program.hpp"        // IWYU pragma: export
#include "harness/registration.hpp"   // IWYU pragma: export
#include "harness/reporter.hpp"       // IWYU pragma: export
#include "harness/run_selection.hpp"  // IWYU pragma: export
#include "harness/run_state.hpp"      // IWYU pragma: export
#include "harness/selection.hpp"      // IWYU pragma: export
#include "harness/settings.hpp"       // IWYU pragma: export
#include "harness/tags.hpp"           // IWYU pragma: export
#include "harness/test.hpp"           // IWYU pragma: export
