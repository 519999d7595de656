// The modules that dlclose unloaded, as they were mapped: a trace taken
// while one was loaded names its frames after it, never after what the
// loader maps at the same addresses later.
#pragma once

#include <cstdint>

namespace runtime::detail::unloads {

/// How many dlclose calls have unloaded modules so far. A capture keeps the
/// count of its moment: one relaxed load.
[[nodiscard]] std::uintptr_t unloadCount() noexcept;

/// A module unloaded after a trace was taken.
struct ClosedModule {
  const char* path = "";    ///< as the loader named it; kept for the process's life
  std::uintptr_t bias = 0;  ///< address - bias is the offset addr2line reads
};

/// Calls `next`, the real dlclose, and records what it unloaded. Held at
/// the bottom of the runtime: the capture reads the count, naming the
/// records, and the dlclose hook above them both writes them.
int closeRecorded(void* handle, int (*next)(void*));

/// Names addresses as of a trace taken at `count` (`unloadCount`), until
/// the next call. The caller serialises naming.
void nameAsOf(std::uintptr_t count) noexcept;

/// The module that held `address` at that count and was unloaded since;
/// false when none was.
[[nodiscard]] bool closedModuleAt(std::uintptr_t address, ClosedModule& found) noexcept;

}  // namespace runtime::detail::unloads
