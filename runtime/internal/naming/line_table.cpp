/*
 * Reads DWARF line tables of versions 2 to 5 and finds the file and line for one address without
 * building every row. LineTable::read parses the header and file names and keeps the bytes of the
 * line program; rowAt then runs that program through run, which hands each row to a callback. On
 * the way, indexSequences records the bounds of the sequences it passes in mutable members, so a
 * later look-up can replay just one of them. Names and code point into the caller's sections,
 * which must outlive the table, and const look-ups change shared state, so threads sharing a table
 * must take turns.
 */
#include "runtime/internal/naming/line_table.hpp"

#include <algorithm>

#include "runtime/internal/naming/encoded_reader.hpp"

namespace runtime::detail::naming {

using namespace encoded;

namespace {

// The encodings of the line program that are read here.
enum : std::uint8_t {
  // Two separate sets share this enum, which is why values repeat: the first six are standard
  // opcodes, while endSequence and setAddress are extended ones, which run compares only after a 0
  // byte and a length.
  copy = 1,
  advancePc = 2,
  advanceLine = 3,
  setFile = 4,
  constAddPc = 8,
  fixedAdvancePc = 9,
  endSequence = 1,
  setAddress = 2,
};
enum : std::uint64_t {
  contentPath = 1,
  contentDirectory = 2,
};

/// One entry's value of a version 5 table of folders or files: its string
/// where it is one, else its number. False for a form not read here.
bool readForm(Reader& reader, std::uint64_t form, bool wide, const LineSections& sections,
              const char*& string, std::uint64_t& number) {
  // Each form must consume exactly its own bytes even when the value is not wanted, or the fields
  // after it would be misread.
  switch (form) {
    case formString:
      string = reader.text();
      return true;
    case formLineStrp:
      string = stringAt(sections.lineStrings, reader.fixed(wide ? 8 : 4));
      return true;
    case formStrp:
      string = stringAt(sections.strings, reader.fixed(wide ? 8 : 4));
      return true;
    case formUdata:
      number = reader.unsignedLeb();
      return true;
    case formData1:
      number = reader.fixed(1);
      return true;
    case formData2:
      number = reader.fixed(2);
      return true;
    case formData4:
      number = reader.fixed(4);
      return true;
    case formData8:
      number = reader.fixed(8);
      return true;
    case formData16:
      reader.skip(16);
      return true;
    case formBlock:
      reader.skip(reader.unsignedLeb());
      return true;
    default:
      // The size of an unknown form is unknown too, so nothing after it could be located.
      return false;
  }
}

/// A folder or file entry of a version 5 table: its path and folder.
struct Entry {
  const char* path = nullptr;
  std::uint64_t folder = 0;
};

/// Reads a version 5 table of folders or files; false when unreadable.
bool readEntries(Reader& reader, bool wide, const LineSections& sections,
                 std::vector<Entry>& entries) {
  // A version 5 table describes its own layout: pairs of content and form come first, and each
  // entry then holds one value per pair, in that order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> formats(reader.byte());
  for (auto& [content, form] : formats) {
    content = reader.unsignedLeb();
    form = reader.unsignedLeb();
  }
  const std::uint64_t count = reader.unsignedLeb();
  // The count comes from the data, so the reader's state is tested as well, to end the loop when
  // the bytes run out.
  for (std::uint64_t i = 0; i < count && reader.ok(); ++i) {
    Entry entry;
    for (const auto& [content, form] : formats) {
      const char* string = nullptr;
      std::uint64_t number = 0;
      if (!readForm(reader, form, wide, sections, string, number)) return false;
      if (content == contentPath) entry.path = string;
      if (content == contentDirectory) entry.folder = number;
    }
    // LineTable::read looks at the first character of each file's path, so an entry without one
    // fails the table. This also stops a table with entries but no formats at its first entry.
    if (entry.path == nullptr) return false;
    entries.push_back(entry);
  }
  return reader.ok();
}

/// Reads the folders and files of a table before version 5, where folder 0
/// is the unit's compilation folder and file 0 is none.
bool readOldEntries(Reader& reader, std::string_view compilationFolder, std::vector<Entry>& folders,
                    std::vector<Entry>& files) {
  // The folder is kept as a plain C string, so the caller's view must be followed by a terminator
  // and stay alive as long as the table.
  folders.push_back({compilationFolder.empty() ? nullptr : compilationFolder.data(), 0});
  while (reader.ok()) {
    const char* path = reader.text();
    if (*path == '\0') break;
    folders.push_back({path, 0});
  }
  // Files count from 1 in these versions, so a placeholder fills index 0. Its folder index is one
  // past the last: with 3 folders it is 3, which fails the range test in LineTable::read, and no
  // folder is put before the name.
  files.push_back({"???", folders.size()});
  while (reader.ok()) {
    const char* path = reader.text();
    if (*path == '\0') break;
    const std::uint64_t folder = reader.unsignedLeb();
    reader.unsignedLeb();  // modification time
    reader.unsignedLeb();  // length
    files.push_back({path, folder});
  }
  return reader.ok();
}

}  // namespace

std::optional<LineTable> LineTable::read(const LineSections& sections, std::uint64_t offset,
                                         std::string_view compilationFolder) {
  if (offset >= sections.lines.size()) return std::nullopt;
  Reader reader(sections.lines.subspan(offset));
  std::uint64_t length = reader.fixed(4);
  // The value 0xffffffff marks the 64-bit format: the real length follows in 8 bytes, and offsets
  // further on are 8 bytes wide instead of 4.
  const bool wide = length == 0xffffffff;
  if (wide) length = reader.fixed(8);
  if (length > sections.lines.size() - offset - reader.position()) return std::nullopt;
  const std::span<const std::byte> unit =
      sections.lines.subspan(offset + reader.position(), length);
  // Positions count from here on from just past the length field, the same base that programStart
  // and the unit's size use.
  reader = Reader(unit);
  const auto version = reader.fixed(2);
  if (version < 2 || version > 5) return std::nullopt;
  // Version 5 states the sizes of an address and of a segment selector; only 8-byte addresses
  // without segments are taken.
  if (version >= 5 && (reader.byte() != 8 || reader.byte() != 0)) return std::nullopt;
  const std::uint64_t headerLength = reader.fixed(wide ? 8 : 4);
  // The header length counts from just past its own field, so the position must be taken now,
  // before more is read. Header content after the file table is thereby skipped.
  const std::size_t programStart = reader.position() + headerLength;

  LineTable table;
  Program& program = table.program_;
  program.minimumLength = reader.byte();
  // Several operations an instruction (VLIW machines) are not read here.
  if (version >= 4 && reader.byte() != 1) return std::nullopt;
  program.defaultIsStatement = reader.byte() != 0;
  program.lineBase = static_cast<std::int8_t>(reader.byte());
  program.lineRange = reader.byte();
  program.opcodeBase = reader.byte();
  // A zero range would be a division by zero in run, and a zero opcode base would wrap round in
  // the subtraction that sizes the operand counts.
  if (program.lineRange == 0 || program.opcodeBase == 0) return std::nullopt;
  program.operandCounts.resize(program.opcodeBase - 1U);
  for (std::uint8_t& count : program.operandCounts) count = reader.byte();

  std::vector<Entry> folders;
  std::vector<Entry> files;
  const bool read = version >= 5 ? readEntries(reader, wide, sections, folders) &&
                                       readEntries(reader, wide, sections, files)
                                 : readOldEntries(reader, compilationFolder, folders, files);
  if (!read || programStart > unit.size()) return std::nullopt;
  program.code = unit.subspan(programStart);
  for (const Entry& entry : files) {
    // An absolute path stands alone, and so does one whose folder index is out of range. Otherwise
    // "a.cpp" in folder "src" becomes "src/a.cpp"; the folder itself is not joined to the
    // compilation folder.
    const bool inFolder = entry.path[0] != '/' && entry.folder < folders.size();
    table.names_.push_back({entry.path, inFolder ? folders[entry.folder].path : nullptr});
  }
  // Sized once, here, because file() returns pointers into these strings and later growth could
  // move them.
  table.paths_.resize(table.names_.size());
  return table;
}

const char* LineTable::file(std::uint64_t index) const {
  if (index >= names_.size()) return nullptr;
  std::string& path = paths_[index];
  // An empty string means not joined yet.
  if (path.empty()) {
    if (names_[index].folder != nullptr) path.append(names_[index].folder).append("/");
    path.append(names_[index].path);
  }
  return path.c_str();
}

namespace {

/// The state of a line program between its rows.
struct LineState {
  std::uint64_t address = 0;
  std::uint64_t file = 1;
  std::int64_t line = 1;
  bool end = false;
};

}  // namespace

template <class OnRow>
bool LineTable::run(std::span<const std::byte> code, OnRow&& onRow) const {
  const Program& program = program_;
  Reader reader(code);
  LineState state;
  while (!reader.atEnd() && reader.ok()) {
    const std::uint8_t opcode = reader.byte();
    if (opcode >= program.opcodeBase) {
      // One special opcode moves both address and line, then makes a row. With opcode base 13,
      // line base -5, line range 14 and minimum length 1, opcode 75 gives 62: the address grows by
      // 62 / 14 = 4 and the line by -5 + 62 % 14 = 1.
      const unsigned adjusted = opcode - program.opcodeBase;
      state.address += std::uint64_t{program.minimumLength} * (adjusted / program.lineRange);
      state.line += program.lineBase + static_cast<int>(adjusted % program.lineRange);
      if (!onRow(state, reader.position())) return true;
      continue;
    }
    switch (opcode) {
      case 0: {
        const std::uint64_t length = reader.unsignedLeb();
        if (length == 0) break;
        // The length covers the extended opcode byte as well, so the end is worked out before that
        // byte is read, and the operand takes length - 1 bytes.
        const std::size_t next = reader.position() + length;
        const std::uint8_t extended = reader.byte();
        if (extended == endSequence) {
          state.end = true;
          // Skipped before the callback, so that the position it gets is the start of the next
          // sequence, which indexSequences stores.
          reader.skip(next - reader.position());
          if (!onRow(state, reader.position())) return true;
          state = LineState{};
          continue;
        }
        if (extended == setAddress) {
          if (length - 1 != 8 && length - 1 != 4) return false;
          state.address = reader.fixed(length - 1);
        } else if (extended == 3) {
          return false;  // a file defined in the program (before version 5)
        }
        // Also steps over extended opcodes that are not handled, whose length is all that is
        // needed.
        reader.skip(next - reader.position());
        break;
      }
      case copy:
        if (!onRow(state, reader.position())) return true;
        break;
      case advancePc:
        state.address += program.minimumLength * reader.unsignedLeb();
        break;
      case advanceLine:
        state.line += reader.signedLeb();
        break;
      case setFile:
        state.file = reader.unsignedLeb();
        break;
      case constAddPc:
        // Advances the address as special opcode 255 would, but makes no row and leaves the line
        // alone: with base 13 and range 14 that is (255 - 13) / 14 = 17 units.
        state.address += std::uint64_t{program.minimumLength} *
                         ((255U - program.opcodeBase) / program.lineRange);
        break;
      case fixedAdvancePc:
        // Unlike the other advances, this operand is not scaled by the minimum length.
        state.address += reader.fixed(2);
        break;
      default:
        // The remaining standard opcodes do not affect address, file or line, so their operands
        // are read and dropped, as many as the header states. The opcode is at least 1 and below
        // the base here, which keeps the index in range.
        for (std::uint8_t i = 0; i < program.operandCounts[opcode - 1U]; ++i) reader.unsignedLeb();
    }
  }
  return reader.ok();
}

namespace {

/// The row that a look-up keeps: the last one at the highest address at or
/// below the one looked for, but no sequence's end (past its code).
struct BestRow {
  LineState row;
  bool found = false;

  void see(const LineState& state, std::uint64_t address) {
    if (!state.end && state.address <= address && (!found || state.address >= row.address)) {
      row = state;
      found = true;
    }
  }
};

}  // namespace

bool LineTable::indexSequences(std::uint64_t address, std::optional<LineRow>& row) const {
  // Copied because the callback moves indexedTo_ while offsets from run stay relative to this
  // start.
  const std::size_t start = indexedTo_;
  Sequence current{0, 0, start, 0};
  BestRow best;
  bool open = false;
  bool found = false;
  // Inlined, as each row calls it.
  const bool read = run(
      program_.code.subspan(start), [&](const LineState& state, std::size_t at)
                                        __attribute__((always_inline)) {
                                          if (!open) current.low = state.address;
                                          open = true;
                                          if (!state.end) {
                                            best.see(state, address);
                                            return true;
                                          }
                                          current.end = state.address;
                                          current.finish = start + at;
                                          // Moved on at each sequence's end, so that a failure
                                          // further on loses none already recorded and a later
                                          // look-up does not record them twice.
                                          indexedTo_ = current.finish;
                                          // One that holds no code holds no address either.
                                          if (current.low < current.end)
                                            sequences_.push_back(current);
                                          found = current.low <= address && address < current.end;
                                          if (found && best.found)
                                            row = LineRow{best.row.file, best.row.line};
                                          current = Sequence{0, 0, current.finish, 0};
                                          best = BestRow{};
                                          open = false;
                                          // Stops the run at the first sequence that holds the
                                          // address; run still reports success, and the next
                                          // look-up for an unrecorded address resumes after it.
                                          return !found;
                                        });
  // A sequence cut short by the program's end holds no address: its end is
  // not known.
  if (read && !found) indexedTo_ = program_.code.size();
  return read;
}

bool LineTable::rowAt(std::uint64_t address, std::optional<LineRow>& row) const {
  row.reset();
  // The first sequence of the program that holds it: among those found so
  // far, else found now, reading on from where the last look-up stopped.
  const auto holding = std::find_if(
      sequences_.begin(), sequences_.end(),
      [&](const Sequence& sequence) { return sequence.low <= address && address < sequence.end; });
  if (holding == sequences_.end()) {
    // With the whole program indexed, the address lies in no sequence, which counts as success
    // with an empty row.
    return indexedTo_ >= program_.code.size() || indexSequences(address, row);
  }
  BestRow best;
  const auto see = [&](const LineState& state, std::size_t /*at*/) __attribute__((always_inline)) {
    best.see(state, address);
    return true;
  };
  // Replaying from the middle of the program works because each sequence starts from a fresh
  // LineState. The range includes the end row, which BestRow ignores.
  if (!run(program_.code.subspan(holding->begin, holding->finish - holding->begin), see)) {
    return false;
  }
  if (best.found) row = LineRow{best.row.file, best.row.line};
  return true;
}

}  // namespace runtime::detail::naming
