// What a test file needs: suites, tests, checks and expectations.
//
//   #include "harness/test.hpp"
//
//   unittest::runSuite("numbers", [&] {
//     unittest::runTest("addition", [&] {
//       CHECK(1 + 1 == 2);
//     });
//   });
//
// Light on purpose: it includes no string, container or stream header, so a
// file of tests compiles in about the time of its own code; a file of plain
// checks needs only `harness/basic_test.hpp`, which is lighter still. The
// program's entry, the reporters and the run state have headers of their own
// (`harness/unittest.hpp` includes them all).
#pragma once

#include "harness/approx.hpp"        // IWYU pragma: export
#include "harness/basic_test.hpp"    // IWYU pragma: export
#include "harness/check.hpp"         // IWYU pragma: export
#include "harness/frames.hpp"        // IWYU pragma: export
#include "harness/logging.hpp"       // IWYU pragma: export
#include "harness/raises.hpp"        // IWYU pragma: export
#include "harness/registration.hpp"  // IWYU pragma: export
#include "harness/section.hpp"       // IWYU pragma: export
#include "harness/skip.hpp"          // IWYU pragma: export
#include "harness/test_kinds.hpp"    // IWYU pragma: export
