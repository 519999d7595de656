/*
 * Holds the untemplated steps behind the test templates: marking how the running test's failures
 * count, and building an instance's name.
 */
#include "harness/test_kinds.hpp"

#include "harness/internal/running_test.hpp"
#include "harness/value_buffer.hpp"

namespace unittest::detail {

void expectFailures(bool must) {
  const Locked locked(runLock());
  if (!runningTest) return;
  runningTest->mustFail = must;
  runningTest->mayFail = !must;
}

TextRange instanceName(TextRange base, char open, const Written& part, char close) {
  // Outlives the call because the result only views it.
  thread_local ValueText name;
  name.text.assign(base.data(), base.size());
  name.text += open;
  part.write(part, name);
  name.text += close;
  return name.text;
}

}  // namespace unittest::detail
