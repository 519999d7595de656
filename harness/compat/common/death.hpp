// GoogleTest's death tests on the harness's own child process.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "harness/death.hpp"

namespace unittest::compat {

using detail::ChildEnd;

/// Runs `statement` in a child process whose fatal signals end it by the
/// signal, with standard output discarded and standard error captured.
[[nodiscard]] ChildEnd runInChild(const std::function<void()>& statement);

/// Whether `text` holds a match of the extended regular expression `pattern`.
[[nodiscard]] bool containsMatch(std::string_view text, const std::string& pattern);

/// "exited with status 3", "killed by signal 11 (Segmentation fault)", ...
[[nodiscard]] std::string describe(const ChildEnd& end);

}  // namespace unittest::compat
