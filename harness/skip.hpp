// Ending a test as skipped:
//
//   if (!networkAvailable()) unittest::skip("no network");
//
// The test ends at once with the status SKIPPED, unless a check has already
// failed it; the run's exit status is not touched. In a thread other than
// the test's own it is refused: the test fails with a text that says so,
// and, since it never returns, it ends that thread alone (pthread_exit),
// as if the thread's function had returned. The reason goes to the
// reports that carry one (JUnit's <skipped message="...">).
#pragma once

#include "harness/condition_text.hpp"

namespace unittest {

/// Ends the running test as SKIPPED, with `reason` (in its own thread).
[[noreturn]] void skip(detail::TextRange reason = {});

}  // namespace unittest
