// Which frames a trace leaves out: the runtime's own and those of the code
// that hands it its prefixes (a harness), by routine name and by source
// folder, and the routines that run outside the program's top-level body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runtime::detail::naming {

/// The routine-name prefixes and source folders whose frames are hidden
/// besides the runtime's own.
struct HiddenFrames {
  std::vector<std::string> routines;
  std::vector<std::string> folders;
};

/// What this process hides; a namer is handed the named process's. Set up
/// without a constructor, it may be read from a signal handler.
[[nodiscard]] HiddenFrames& hiddenFrames() noexcept;

/// Whether a frame of the routine `name` is hidden.
[[nodiscard]] bool isHiddenRoutine(std::string_view name);

/// Whether a frame in the source file `file` is hidden.
[[nodiscard]] bool isHiddenFile(std::string_view file);

/// The standard library's routines, shown only where it raised.
[[nodiscard]] bool isStandardLibrary(std::string_view name);

/// Routines that run before the program's top-level body or after it: static
/// initialisers, the exit.
[[nodiscard]] bool isOutsideMain(std::string_view name);

/// The C library's start of a program, outside its top-level body, by the
/// routine and the file a trace shows for it.
[[nodiscard]] bool isProgramStart(std::string_view name, std::string_view file);

}  // namespace runtime::detail::naming
