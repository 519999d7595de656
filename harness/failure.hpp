// The failure step that checks, expectations and the test frame share:
// texts are gathered with `checkpoint`, then handed on by `reportFailure`.
// Kept apart from the run state so that a check needs no more than this.
#pragma once

#include <string_view>

namespace unittest {

/// Leaves `text` for the next failure of the running test.
void checkpoint(std::string_view text);

/// The failure step: marks the running test failed (outside any test, the
/// program result becomes 1) and hands the gathered texts and `stackTrace`
/// to every reporter; ends the process with status 1 when `abortOnError` is
/// set.
void reportFailure(std::string_view stackTrace = {});

}  // namespace unittest
