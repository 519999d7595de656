// The debug tables that the naming reads straight from their bytes, for any
// bytes: the index of units' addresses, a unit's entries and a line table
// are read within their sections, or not at all, and never crash. A trace
// reads them from whatever modules a program loads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/internal/naming/line_table.hpp"
#include "runtime/internal/naming/unit_entries.hpp"

namespace {

using Bytes = std::vector<std::byte>;

Bytes section(FuzzedDataProvider& input) {
  const std::vector<std::uint8_t> raw =
      input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 4096));
  Bytes bytes(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) bytes[i] = std::byte{raw[i]};
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace runtime::detail::naming;
  FuzzedDataProvider input(data, size);
  const Bytes index = section(input);
  const Bytes units = section(input);
  const Bytes abbreviations = section(input);
  const Bytes lines = section(input);
  const Bytes lineStrings = section(input);
  const Bytes strings = section(input);
  const std::uint64_t address = input.ConsumeIntegral<std::uint64_t>();
  const bool holds = input.ConsumeBool();

  for (const UnitAddresses& unit : readUnitIndex(index)) {
    const auto scopes = scopesAt({units, abbreviations}, unit.unit, address,
                                 [holds](std::uint64_t) { return holds; });
    (void)scopes;
  }
  (void)scopesAt({units, abbreviations}, 0, address, [holds](std::uint64_t) { return holds; });

  const std::optional<LineTable> table = LineTable::read({lines, lineStrings, strings}, 0, "/src");
  std::optional<LineRow> row;
  if (table && table->rowAt(address, row) && row) (void)table->file(row->file);
  return 0;
}
