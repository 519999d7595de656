// A test's body run with the outcome a peer expects of it: a test that
// must fail passes when it fails and fails when it passes; one that may
// fail passes either way.
#pragma once

#include <functional>

#include "harness/compat/common/registry.hpp"

namespace unittest::compat {

void runExpecting(Expected expected, const std::function<void()>& body);

}  // namespace unittest::compat
