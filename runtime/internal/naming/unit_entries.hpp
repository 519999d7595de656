// The units of the debug information, read straight from their bytes: the
// index of their addresses, and in one unit the entries that hold an
// address and what its own entry says of its line table. Pure: bytes in,
// values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::detail::naming {

/// The code addresses [low, high) of the unit whose header is at `unit` in
/// the section of units.
struct UnitAddresses {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::uint64_t unit = 0;
};

/// The bytes of the unit at `offset` of a section of units or of line
/// tables (each starts with its length), its length included; empty where
/// it does not fit.
[[nodiscard]] std::span<const std::byte> unitBytes(std::span<const std::byte> section,
                                                   std::uint64_t offset);

/// The entries of an index of units' addresses (`.debug_aranges`), by
/// address; as many as can be read where it is malformed.
[[nodiscard]] std::vector<UnitAddresses> readUnitIndex(std::span<const std::byte> index);

/// The sections that a scan of a unit's entries reads.
struct EntrySections {
  std::span<const std::byte> units;
  std::span<const std::byte> abbreviations;
};

/// Whether the entry at an offset of the units' section holds the address
/// that a scan looks for: asked of the debug library where the scan cannot
/// read the entry's code addresses itself (ranges, indexed addresses).
/// Refers to the caller's callable, which outlives the scan: no copy, and
/// none of std::function's code per callable type.
class HoldsAddress {
 public:
  template <typename Callable>
  HoldsAddress(const Callable& callable)  // NOLINT(google-explicit-constructor)
      : callable_(&callable), call_([](const void* held, std::uint64_t entry) {
          return static_cast<bool>((*static_cast<const Callable*>(held))(entry));
        }) {}

  bool operator()(std::uint64_t entry) const { return call_(callable_, entry); }

 private:
  const void* callable_;
  bool (*call_)(const void* callable, std::uint64_t entry);
};

/// An entry of a unit that holds an address: a routine, an inlined
/// routine or a block.
struct Scope {
  std::uint64_t offset = 0;  ///< in the section of units
  std::uint64_t tag = 0;
  /// An inlined routine's call: its file (an index into the unit's line
  /// table's files) and line, unless `callUnread`.
  std::uint64_t callFile = 0;
  std::uint64_t callLine = 0;
  bool callUnread = false;  ///< given in a form not read here: ask the debug library
};

/// The entries of the unit whose header is at `unit` that hold `address`
/// (a module address), outermost first: routines, inlined routines and
/// blocks as they nest in the code, found through namespaces. Empty when
/// none does; none when the unit is of a kind or uses a form that the scan
/// does not read. `everywhere`: also among the children of entries that do
/// not hold it (a routine of a lambda, which GCC describes inside the
/// routine that defines it), at the cost of the whole unit.
[[nodiscard]] std::optional<std::vector<Scope>> scopesAt(const EntrySections& sections,
                                                         std::uint64_t unit, std::uint64_t address,
                                                         const HoldsAddress& holds,
                                                         bool everywhere = false);

/// The string sections that a unit's entries may point into.
struct UnitStrings {
  std::span<const std::byte> strings;
  std::span<const std::byte> lineStrings;
};

/// What a unit's own entry says of its line table: where it is, and the
/// folder the unit was compiled in (null: none given).
struct UnitLineFacts {
  std::uint64_t lines = 0;
  const char* folder = nullptr;
};

/// The line facts of the unit whose header is at `unit`; none where the
/// unit has no line table or gives them in a form not read here.
[[nodiscard]] std::optional<UnitLineFacts> unitLineFacts(const EntrySections& sections,
                                                         const UnitStrings& strings,
                                                         std::uint64_t unit);

}  // namespace runtime::detail::naming
