// What a signal handler hands the namer: the raw trace and what it takes to
// name it in a fresh process, as text, one item a line:
//
//   p <the program's name>
//   x <a routine prefix to hide>            (beyond the runtime's own)
//   f <a source folder to hide>
//   m <start> <end> <bias> <device> <inode> <path>   (each module of the trace)
//   h <chain count> <inner count> <outer count> <stack total> <flags>
//   a <address>                             (one per address, in order)
//
// Numbers of m and a lines are hexadecimal, those of h decimal. Addresses
// are the named process's: the namer names them from the modules' files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/internal/capture/capture.hpp"
#include "runtime/internal/fixed_text.hpp"
#include "runtime/internal/naming/backend.hpp"

namespace runtime::detail::signals {

/// Writes the request for `raw` into `out`, from the mappings read last
/// (readMappings). Async-signal-safe.
void writeRequest(const RawTraceView& raw, FixedText& out) noexcept;

/// A request, read.
struct Request {
  std::string programName;
  std::vector<std::string> hiddenRoutines;
  std::vector<std::string> hiddenFolders;
  /// The modules whose files are still those the named process mapped.
  std::vector<naming::LoadedModule> modules;
  /// The counts of the h line, then the addresses.
  std::vector<std::uintptr_t> words;
};

/// Reads a request; lines it does not know are passed over.
[[nodiscard]] Request readRequest(std::string_view text);

}  // namespace runtime::detail::signals
