// Whether a test is meant to fail: a peer's expected failure.
#pragma once

namespace unittest::compat {

enum class Expected { pass, mustFail, mayFail };

}  // namespace unittest::compat
