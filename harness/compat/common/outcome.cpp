/*
 * Runs a body and judges the failures counted during it against the expected outcome.
 */
#include "harness/compat/common/outcome.hpp"

#include "harness/compat/common/report.hpp"
#include "harness/failure.hpp"

namespace unittest::compat {

void runExpecting(Expected expected, const std::function<void()>& body) {
  if (expected == Expected::pass) {
    body();
    return;
  }
  long failures = 0;
  {
    const FailureCount counted;
    try {
      body();
    } catch (const detail::EndTest& end) {
      // A skip passes through before the verdict, so a skipped mustFail test is not reported as
      // having passed.
      if (end.skipped) throw;
    } catch (...) {
      countFailure();
    }
    failures = counted.count();
  }
  if (expected == Expected::mustFail && failures == 0)
    fail({"The test passed, but it must fail"}, false);
}

}  // namespace unittest::compat
