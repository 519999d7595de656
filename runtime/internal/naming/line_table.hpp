// A unit's line table, read straight from its bytes for one address at a
// time: a trace needs a few rows of a table that may hold tens of
// thousands, which a reader that builds and sorts every row pays for in
// full. Pure: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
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

  /// A sequence of rows of the program: where its bytes are, and the code
  /// it covers, so that a look-up runs only the sequence that holds its
  /// address.
  struct Sequence {
    std::uint64_t low = 0;  ///< its first row's address
    std::uint64_t end = 0;  ///< the address its end row stands at, past its code
    std::size_t begin = 0;  ///< offsets into the program's code
    std::size_t finish = 0;
  };

  /// Runs the program over `code` (from a sequence's start on), calling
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
