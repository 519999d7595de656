// The debug information's tables that the naming reads itself, straight
// from their bytes: the index of the units' addresses, and a unit's line
// table for one address at a time (a trace needs a few rows of a table that
// may hold tens of thousands, which a reader that builds and sorts every
// row pays for in full). Pure: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::detail::naming {

/// The sections a line table reads: its own and the string tables that
/// its file names may point into (empty when the module has none).
struct LineSections {
  std::span<const std::byte> lines;
  std::span<const std::byte> lineStrings;
  std::span<const std::byte> strings;
};

/// The row of a line table that describes an address.
struct LineRow {
  std::uint64_t file = 0;  ///< an index into the table's files
  std::int64_t line = 0;
};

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
using HoldsAddress = std::function<bool(std::uint64_t entry)>;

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

class LineTable {
 public:
  /// The table at `offset` in `sections.lines`, of a unit compiled in
  /// `compilationFolder`; none when it is malformed or uses a form or an
  /// opcode that is not read here (the caller then asks the debug library).
  [[nodiscard]] static std::optional<LineTable> read(const LineSections& sections,
                                                     std::uint64_t offset,
                                                     std::string_view compilationFolder);

  /// Sets `row` to the row that holds `address` (a module address): in the
  /// first sequence of rows whose code holds it, the last one at or below
  /// it; none in a gap between sequences. Runs the program as far as that
  /// sequence, once: later look-ups run only the sequence they need. False
  /// when the program is malformed or uses an opcode not read here.
  [[nodiscard]] bool rowAt(std::uint64_t address, std::optional<LineRow>& row) const;

  /// The path of file `index` (its folder joined to its name where the
  /// name is relative); null when there is no such file.
  [[nodiscard]] const char* file(std::uint64_t index) const;

 private:
  struct Program {
    std::span<const std::byte> code;
    std::uint8_t minimumLength = 1;
    bool defaultIsStatement = true;
    std::int8_t lineBase = 0;
    std::uint8_t lineRange = 1;
    std::uint8_t opcodeBase = 1;
    std::vector<std::uint8_t> operandCounts;  ///< of the standard opcodes
  };

  /// A sequence of rows of the program: where its bytes are, and the
  /// addresses of its rows, so that a look-up runs only the sequences that
  /// can hold its address.
  struct Sequence {
    std::uint64_t low = 0;  ///< its first row's address
    std::uint64_t end = 0;  ///< the address its end row stands at, past its code
    std::size_t begin = 0;  ///< offsets into the program's code
    std::size_t finish = 0;
  };

  /// Runs the program over `code` (all of it, or one sequence), calling
  /// `onRow(state, offset past the row)` for each row until it returns
  /// false; false when the program is malformed or uses an opcode not read
  /// here.
  template <class OnRow>
  bool run(std::span<const std::byte> code, OnRow&& onRow) const;

  /// Reads on from where the last look-up stopped to the end of the first
  /// sequence that holds `address`, keeping the sequences it passes; sets
  /// `row` as `rowAt`.
  bool indexSequences(std::uint64_t address, std::optional<LineRow>& row) const;

  /// A file's name and the folder it is relative to (none: it is not).
  struct FileName {
    const char* path;
    const char* folder;
  };

  Program program_;
  std::vector<FileName> names_;
  /// The files' paths, each joined when first asked for: a trace asks for
  /// a few files of a table that may list hundreds.
  mutable std::vector<std::string> paths_;
  /// In the program's order: those read so far, up to `indexedTo_` in its
  /// code. A trace looks up a few addresses of a table.
  mutable std::vector<Sequence> sequences_;
  mutable std::size_t indexedTo_ = 0;
};

}  // namespace runtime::detail::naming
