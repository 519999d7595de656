// Death tests: a statement run in a child process, which must end it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace unittest::compat {

/// How the child that ran a statement ended.
struct ChildEnd {
  bool returned = false;  ///< the statement returned: the child did not die
  bool threw = false;     ///< an exception left the statement
  bool exited = false;    ///< ended by exit, with `status`
  int status = 0;
  bool signalled = false;  ///< ended by the signal `signal`
  int signal = 0;
  std::string errorOutput;  ///< what it wrote on standard error
  std::string failure;      ///< the child could not be run: why
};

/// Runs `statement` in a child process whose fatal signals end it by the
/// signal, with standard output discarded and standard error captured.
[[nodiscard]] ChildEnd runInChild(const std::function<void()>& statement);

/// Whether `text` holds a match of the extended regular expression `pattern`.
[[nodiscard]] bool containsMatch(std::string_view text, const std::string& pattern);

/// "exited with status 3", "killed by signal 11 (Segmentation fault)", ...
[[nodiscard]] std::string describe(const ChildEnd& end);

}  // namespace unittest::compat
