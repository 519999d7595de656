// The process command line, as the program entry received it.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

/// The argument count passed to the entry, the program name included.
inline int cmdCount = 0;
/// The argument vector passed to the entry; entry 0 is the program name.
inline char** cmdLine = nullptr;
/// The name that call traces show for the program's `main`; `main` itself
/// when empty. Defined in the library, not inline: a program linked with
/// link-time optimisation would otherwise keep the compiler's own copy of
/// the library's, which the linker may discard.
extern std::string programName;

/// The number of arguments after the program name.
[[nodiscard]] int paramCount() noexcept;

/// The file name of the executable `argv0` names: what follows its last "/".
/// Where that is a descriptor the program was started through
/// (`/proc/self/fd/7`, `/dev/fd/7`), the executable's own file name.
[[nodiscard]] std::string_view executableName(const char* argv0) noexcept;

/// Argument `i`, for 0 <= i < cmdCount (0 is the program name); any other
/// number raises `IndexDefect`.
[[nodiscard]] std::string paramStr(int i);

}  // namespace runtime
