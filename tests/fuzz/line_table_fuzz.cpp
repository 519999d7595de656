// The line-table reader against a plain reading of the same line program:
// a well-formed program of rows and sequences (from the fuzzer's choices),
// whose row at each address the reader finds as the reference does, both at
// a table's first look-up (which runs the program as far as the sequence
// that holds the address) and at later ones (which read on, or run one
// sequence). The reference keeps every row and chooses the
// first sequence that holds the address, and there its last row at the
// highest address at or below it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "runtime/internal/naming/line_table.hpp"

namespace {

using runtime::detail::naming::LineRow;
using runtime::detail::naming::LineTable;

struct Row {
  std::uint64_t address;
  std::uint64_t file;
  std::int64_t line;
  bool end;
};

// The header's choices, which the reference follows too.
constexpr int lineBase = -5;
constexpr int lineRange = 14;
constexpr int opcodeBase = 13;

/// Writes a program and keeps the rows it means, as its own reading.
class Program {
 public:
  void special(std::uint8_t opcode) {
    const int adjusted = opcode - opcodeBase;
    byte(opcode);
    address_ += static_cast<std::uint64_t>(adjusted / lineRange);
    line_ += lineBase + adjusted % lineRange;
    row(false);
  }
  void copy() {
    byte(1);
    row(false);
  }
  void advancePc(std::uint64_t by) {
    byte(2);
    unsignedLeb(by);
    address_ += by;
  }
  void advanceLine(std::int64_t by) {
    byte(3);
    signedLeb(by);
    line_ += by;
  }
  void setFile(std::uint64_t file) {
    byte(4);
    unsignedLeb(file);
    file_ = file;
  }
  void constAddPc() {
    byte(8);
    address_ += (255 - opcodeBase) / lineRange;
  }
  void fixedAdvancePc(std::uint16_t by) {
    byte(9);
    byte(static_cast<std::uint8_t>(by));
    byte(static_cast<std::uint8_t>(by >> 8));
    address_ += by;
  }
  void negateStatement() { byte(6); }
  void setAddress(std::uint64_t address) {
    byte(0);
    byte(9);
    byte(2);
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(address >> (8 * i)));
    address_ = address;
  }
  void endSequence() {
    byte(0);
    byte(1);
    byte(1);
    row(true);
    address_ = 0;
    file_ = 1;
    line_ = 1;
  }

  /// The program with a version 4 header before it, as a section.
  [[nodiscard]] std::vector<std::byte> section() const {
    std::vector<std::uint8_t> header = {
        1,         1,          1, static_cast<std::uint8_t>(lineBase),
        lineRange, opcodeBase, 0, 1,
        1,         1,          1, 0,
        0,         0,          1, 0,
        0,         1};
    header.push_back(0);  // no folders
    for (const char c : {'a', '.', 'c', 'c', '\0'}) header.push_back(static_cast<std::uint8_t>(c));
    header.insert(header.end(), {0, 0, 0, 0});  // folder, time, length; the end of the files
    std::vector<std::uint8_t> unit = {4, 0};    // version
    append32(unit, header.size());
    unit.insert(unit.end(), header.begin(), header.end());
    unit.insert(unit.end(), code_.begin(), code_.end());
    std::vector<std::uint8_t> bytes;
    append32(bytes, unit.size());
    bytes.insert(bytes.end(), unit.begin(), unit.end());
    std::vector<std::byte> out(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = std::byte{bytes[i]};
    return out;
  }

  [[nodiscard]] const std::vector<Row>& rows() const { return rows_; }

 private:
  static void append32(std::vector<std::uint8_t>& to, std::size_t value) {
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void byte(std::uint8_t value) { code_.push_back(value); }
  void unsignedLeb(std::uint64_t value) {
    do {
      const auto part = static_cast<std::uint8_t>(value & 0x7f);
      value >>= 7;
      byte(value != 0 ? part | 0x80 : part);
    } while (value != 0);
  }
  void signedLeb(std::int64_t value) {
    for (;;) {
      const auto part = static_cast<std::uint8_t>(value & 0x7f);
      value >>= 7;
      const bool done = (value == 0 && (part & 0x40) == 0) || (value == -1 && (part & 0x40) != 0);
      byte(done ? part : part | 0x80);
      if (done) return;
    }
  }
  void row(bool end) { rows_.push_back({address_, file_, line_, end}); }

  std::vector<std::uint8_t> code_;
  std::vector<Row> rows_;
  std::uint64_t address_ = 0;
  std::uint64_t file_ = 1;
  std::int64_t line_ = 1;
};

/// The reference's row at `address`.
std::optional<LineRow> referenceRow(const std::vector<Row>& rows, std::uint64_t address) {
  // Sequences as [first row, end row], in program order.
  std::optional<std::pair<std::size_t, std::size_t>> chosen;
  for (std::size_t start = 0, i = 0; i < rows.size(); ++i) {
    if (!rows[i].end) continue;
    const bool holdsCode = rows[start].address < rows[i].address;
    if (holdsCode && rows[start].address <= address && address < rows[i].address && !chosen) {
      chosen = {start, i};
    }
    start = i + 1;
  }
  if (!chosen) return std::nullopt;
  std::optional<Row> best;
  for (std::size_t i = chosen->first; i < chosen->second; ++i) {
    if (rows[i].address <= address && (!best || rows[i].address >= best->address)) best = rows[i];
  }
  if (!best) return std::nullopt;
  return LineRow{best->file, best->line};
}

bool same(const std::optional<LineRow>& a, const std::optional<LineRow>& b) {
  return a.has_value() == b.has_value() && (!a || (a->file == b->file && a->line == b->line));
}

Program programOf(FuzzedDataProvider& input) {
  Program program;
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 9)) {
      case 0:
        program.special(input.ConsumeIntegralInRange<std::uint8_t>(opcodeBase, 255));
        break;
      case 1:
        program.copy();
        break;
      case 2:
        program.advancePc(input.ConsumeIntegralInRange<std::uint64_t>(0, 5000));
        break;
      case 3:
        program.advanceLine(input.ConsumeIntegralInRange<std::int64_t>(-100, 100));
        break;
      case 4:
        program.setFile(input.ConsumeIntegralInRange<std::uint64_t>(1, 3));
        break;
      case 5:
        program.constAddPc();
        break;
      case 6:
        program.fixedAdvancePc(input.ConsumeIntegral<std::uint16_t>());
        break;
      case 7:
        program.setAddress(input.ConsumeIntegralInRange<std::uint64_t>(0, 0x20000));
        break;
      case 8:
        program.endSequence();
        break;
      default:
        program.negateStatement();
    }
  }
  return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Program program = programOf(input);
  const std::vector<std::byte> lines = program.section();
  const runtime::detail::naming::LineSections sections{lines, {}, {}};
  const std::optional<LineTable> later = LineTable::read(sections, 0, "/src");
  if (!later) std::abort();  // a well-formed table
  // Each row's address and its neighbours.
  std::vector<std::uint64_t> probes;
  for (const Row& row : program.rows())
    probes.insert(probes.end(), {row.address - 1, row.address, row.address + 1});
  for (const std::uint64_t address : probes) {
    const std::optional<LineRow> expected = referenceRow(program.rows(), address);
    std::optional<LineRow> first;
    const std::optional<LineTable> fresh = LineTable::read(sections, 0, "/src");
    std::optional<LineRow> again;
    if (!fresh || !fresh->rowAt(address, first) || !same(first, expected)) std::abort();
    if (!later->rowAt(address, again) || !same(again, expected)) std::abort();
  }
  return 0;
}
