/*
 * Carries a raw trace between two processes as lines of text. In the signal handler,
 * `writeRequest` appends to a fixed buffer the names to show or hide, the modules that the trace
 * touches, the counts and then the addresses. In the namer, `readRequest` turns those lines back
 * into strings, modules and one flat list of words. Both sides depend on the same order of fields
 * and lines, and the writer also on the mapping table, which must be filled beforehand and whose
 * `used` marks it changes.
 */
#include "runtime/internal/signals/request.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "runtime/internal/naming/hidden.hpp"
#include "runtime/internal/program_name.hpp"
#include "runtime/internal/signals/modules.hpp"
#include "runtime/internal/trace_text.hpp"

namespace runtime::detail::signals {

namespace {

void appendLine(FixedText& out, std::string_view kind, std::string_view value) {
  out.append(kind);
  out.append(" ");
  out.append(value);
  out.append("\n");
}

/// Calls `each(address)` for every address of `raw`, in order.
template <class Each>
void forEachAddress(const RawTraceView& raw, Each&& each) {
  // A chain entry yields two addresses, so chain 2, inner 3 and outer 1 make 2 * 2 + 3 + 1 = 8 a
  // lines.
  for (std::size_t i = 0; i < raw.chainCount(); ++i) {
    each(raw.routine(i));
    each(raw.position(i));
  }
  for (const std::uintptr_t address : raw.inner()) each(address);
  for (const std::uintptr_t address : raw.outer()) each(address);
}

void writeModules(const RawTraceView& raw, FixedText& out) {
  for (std::size_t i = 0; i < mappingCount(); ++i) mappingAt(i).used = false;
  forEachAddress(raw, [](std::uintptr_t address) {
    // The mark goes on the file's first mapping, whichever one holds the address, so that a module
    // is written once. An address in no mapping marks nothing but still gets its a line.
    if (Mapping* mapping = mappingOf(address)) mappingAt(mapping->first).used = true;
  });
  for (std::size_t i = 0; i < mappingCount(); ++i) {
    const Mapping& first = mappingAt(i);
    if (!first.used) continue;
    // The module ends where its last mapping does.
    std::uintptr_t end = first.end;
    // Stops at the first entry that belongs to another file, so a module's mappings count only
    // while they are adjacent in the table.
    for (std::size_t j = i + 1; j < mappingCount() && mappingAt(j).first == i; ++j) {
      end = mappingAt(j).end;
    }
    out.append("m");
    for (const std::uint64_t number : {std::uint64_t{first.start}, std::uint64_t{end},
                                       std::uint64_t{biasOf(first)}, first.device, first.inode}) {
      out.append(" ");
      appendHex(out, number);
    }
    appendLine(out, "", first.path);
  }
}

// Cuts the next field off `line` along with one space after it: "7f 80 x" gives "7f" and leaves
// "80 x". At the end of the line the field is empty.
std::string_view nextField(std::string_view& line) {
  while (line.starts_with(' ')) line.remove_prefix(1);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view field = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return field;
}

std::uint64_t hexField(std::string_view& line) {
  std::string_view field = nextField(line);
  return parseHex(field);
}

// Stops at the first character that is not a digit, so "12x" gives 12 and an empty field 0.
std::uint64_t decimalField(std::string_view& line) {
  std::uint64_t value = 0;
  for (const char c : nextField(line)) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

/// The module of an m line, when its file is still the one the named
/// process mapped (the same device and inode): another file's debug
/// information would name the addresses wrongly.
void readModule(std::string_view line, Request& request) {
  naming::LoadedModule module;
  module.start = hexField(line);
  module.end = hexField(line);
  module.bias = hexField(line);
  const std::uint64_t device = hexField(line);
  const std::uint64_t inode = hexField(line);
  // The path is the last field and takes the whole rest of the line, so it may contain spaces.
  module.path = std::string(line);
  struct stat file {};
  if (stat(module.path.c_str(), &file) != 0 || file.st_dev != device || file.st_ino != inode) {
    return;
  }
  request.modules.push_back(std::move(module));
}

}  // namespace

void writeRequest(const RawTraceView& raw, FixedText& out) noexcept {
  // The name that `main` shows, which the namer's own start never sets, and
  // the frames hidden by the code that started the program.
  appendLine(out, "p", std::string_view(programName.data(), programName.size()));
  const naming::HiddenFrames& hidden = naming::hiddenFrames();
  for (const std::string& routine : hidden.routines) appendLine(out, "x", routine);
  for (const std::string& folder : hidden.folders) appendLine(out, "f", folder);
  writeModules(raw, out);
  out.append("h");
  for (const std::size_t count :
       {raw.chainCount(), raw.inner().size(), raw.outer().size(), raw.total(), raw.flags()}) {
    out.append(" ");
    appendDecimal(out, static_cast<std::int64_t>(count));
  }
  out.append("\n");
  // These lines must follow the h line, because the reader appends words in the order it meets
  // them.
  forEachAddress(raw, [&](std::uintptr_t address) {
    out.append("a ");
    appendHex(out, address);
    out.append("\n");
  });
}

Request readRequest(std::string_view text) {
  Request request;
  while (!text.empty()) {
    std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    // Drops the newline too; a last line without one just empties `text`.
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (line.size() < 2 || line[1] != ' ') continue;
    const char kind = line[0];
    line.remove_prefix(2);
    if (kind == 'p') {
      request.programName = line;
    } else if (kind == 'x') {
      request.hiddenRoutines.emplace_back(line);
    } else if (kind == 'f') {
      request.hiddenFolders.emplace_back(line);
    } else if (kind == 'm') {
      readModule(line, request);
    } else if (kind == 'h') {
      // Missing counts are stored as 0, so the addresses start at the same index even after a
      // short h line.
      for (std::size_t i = 0; i < rawHeaderWords; ++i) {
        request.words.push_back(decimalField(line));
      }
    } else if (kind == 'a') {
      request.words.push_back(hexField(line));
    }
  }
  return request;
}

}  // namespace runtime::detail::signals
