/*
 * Turns the text of /proc/self/maps into a table of file-backed mappings, grouped by module, and
 * works out a module's load bias. readMappings fills the static table, and the lookups see only
 * its last result, so it has to run before them. An address leads through mappingOf to its
 * mapping, whose `first` is the table index of its module's first mapping, the one biasOf takes.
 * Nothing here locks the shared buffers, and a new reading overwrites entries handed out earlier.
 */
#include "runtime/internal/signals/modules.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "runtime/internal/platform.hpp"

namespace runtime::detail::signals {

namespace {

char mapsText[256 * 1024];
Mapping mappings[4096];
std::size_t mappingsRead = 0;

// Leaves the space that ended the field in `line`; the next call skips it. An exhausted line
// yields an empty field.
std::string_view nextField(std::string_view& line) {
  while (line.starts_with(' ')) line.remove_prefix(1);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(end);
  return field;
}

std::uint64_t parseDecimal(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

/// One line of /proc/self/maps; false for a mapping of no file.
bool parseMapping(std::string_view line, Mapping& mapping) {
  mapping.start = parseHex(line);
  // Steps over the dash between start and end; the clamp keeps remove_prefix valid on a truncated
  // line.
  line.remove_prefix(std::min<std::size_t>(1, line.size()));
  mapping.end = parseHex(line);
  nextField(line);  // permissions
  std::string_view field = nextField(line);
  mapping.fileOffset = parseHex(field);
  field = nextField(line);  // device, "major:minor"
  const std::uint64_t major = parseHex(field);
  field.remove_prefix(std::min<std::size_t>(1, field.size()));
  mapping.device = makedev(major, parseHex(field));
  mapping.inode = parseDecimal(nextField(line));
  while (line.starts_with(' ')) line.remove_prefix(1);
  mapping.path = line;
  // Turns away anonymous mappings, whose path is empty, and bracketed names such as [heap].
  return line.starts_with('/');
}

/// The bias from the module's own headers, where the loader cannot say:
/// read only within its first mapping, which holds them.
std::uintptr_t biasFromHeaders(const Mapping& first) {
  const std::uintptr_t size = first.end - first.start;
  // Without the file's start in this mapping there are no headers to read, so its start address
  // stands in for the bias.
  if (first.fileOffset != 0 || size < sizeof(ElfW(Ehdr))) return first.start;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the module's mapped headers
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(first.start);
  if (std::string_view(reinterpret_cast<const char*>(header->e_ident), 4) != ELFMAG ||
      header->e_phoff + std::uintptr_t{header->e_phnum} * sizeof(ElfW(Phdr)) > size) {
    return first.start;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): as above
  const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(first.start + header->e_phoff);
  for (int i = 0; i < header->e_phnum; ++i) {
    // The first loaded segment's file offset is where the mapping starts.
    if (segments[i].p_type == PT_LOAD) {
      // Mapped at 0x7000 with p_vaddr 0x1000 and p_offset 0, the bias is 0x6000.
      return first.start - (segments[i].p_vaddr - segments[i].p_offset);
    }
  }
  return first.start;
}

}  // namespace

// Consumes the digits it reads, so the caller continues at the first other character: "1f-2a"
// gives 31 and leaves "-2a". With no leading digit it gives 0 and consumes nothing.
std::uint64_t parseHex(std::string_view& text) noexcept {
  std::uint64_t value = 0;
  while (!text.empty()) {
    const char c = text.front();
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    text.remove_prefix(1);
  }
  return value;
}

void readMappings() noexcept {
  mappingsRead = 0;
  const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (file < 0) return;
  std::size_t size = 0;
  for (ssize_t got = 1; got > 0 && size < sizeof mapsText; size += static_cast<std::size_t>(got)) {
    got = read(file, mapsText + size, sizeof mapsText - size);
    // A failed read ends the loop as end of file does, keeping the text so far; a negative count
    // would otherwise corrupt `size`.
    if (got < 0) got = 0;
  }
  close(file);
  std::string_view text(mapsText, size);
  while (!text.empty() && mappingsRead < std::size(mappings)) {
    const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    Mapping mapping;
    if (!parseMapping(line, mapping)) continue;
    // A module's mappings follow one another; the same file, device and
    // inode make them one module.
    mapping.first = mappingsRead;
    if (mappingsRead > 0) {
      const Mapping& before = mappings[mappingsRead - 1];
      // File offset 0 starts a new module even when the same file precedes it. Skipped mappings
      // never enter the table, so an anonymous one in between does not split a module.
      if (mapping.fileOffset != 0 && before.inode == mapping.inode &&
          before.device == mapping.device && before.path == mapping.path) {
        mapping.first = before.first;
      }
    }
    mappings[mappingsRead++] = mapping;
  }
}

std::size_t mappingCount() noexcept {
  return mappingsRead;
}

Mapping& mappingAt(std::size_t i) noexcept {
  return mappings[i];
}

// Null for an address in no recorded mapping, such as one on the heap.
Mapping* mappingOf(std::uintptr_t address) noexcept {
  for (std::size_t i = 0; i < mappingsRead; ++i) {
    if (address >= mappings[i].start && address < mappings[i].end) return &mappings[i];
  }
  return nullptr;
}

std::uintptr_t biasOf(const Mapping& first) noexcept {
  std::uintptr_t bias = 0;
  if (platform::loaderBiasOf(first.start, bias)) return bias;
  return biasFromHeaders(first);
}

}  // namespace runtime::detail::signals
