// The suite "options": the self-check of the optional-value library.
#pragma once

namespace suite {

/// Runs the suite "options" in its suite frame.
void runOptionsSuite();

}  // namespace suite
