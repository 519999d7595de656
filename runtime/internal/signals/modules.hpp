// The modules of this process as a signal handler can learn them: from
// /proc/self/maps, each with its file's identity (device and inode) and its
// load bias. Nothing here allocates or takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime::detail::signals {

/// One mapping of a module's file.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t fileOffset = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string_view path;
  /// The mapping of the same file at offset 0, whose start fixes the bias.
  std::size_t first = 0;
  bool used = false;  ///< an address of the trace lies in the module
};

/// Reads this process's mappings of files, replacing those read before.
void readMappings() noexcept;

/// The mappings read, in address order.
[[nodiscard]] std::size_t mappingCount() noexcept;
[[nodiscard]] Mapping& mappingAt(std::size_t i) noexcept;

/// The mapping that holds `address`; null when none does.
[[nodiscard]] Mapping* mappingOf(std::uintptr_t address) noexcept;

/// The load bias of the module whose first mapping is `first`: what its
/// addresses less the bias are in its file.
[[nodiscard]] std::uintptr_t biasOf(const Mapping& first) noexcept;

/// Reads a hexadecimal number at the start of `text`, which loses it.
[[nodiscard]] std::uint64_t parseHex(std::string_view& text) noexcept;

}  // namespace runtime::detail::signals
