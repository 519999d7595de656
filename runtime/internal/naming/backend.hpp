// The naming back end: what the modules of a process say about a code
// address (its module, its symbol, the routines and source lines there).
// One source per back end: elfutils' libdw where it was found at the build
// (symbols_with_libdw.cpp), else the loader's records alone
// (symbols_with_nothing.cpp). Ordinary code only: it allocates and opens
// files. Not thread-safe: the symbolizer holds its lock around every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runtime::detail::naming {

/// The module that holds an address.
struct Module {
  std::string path;
  std::uintptr_t bias = 0;  ///< address - bias is the offset addr2line reads
  bool system = false;      ///< a system library, whose debug files are never read
};

/// The symbol that holds an address, by its symbol-table name (mangled).
struct Symbol {
  std::string name;
  std::uintptr_t start = 0;
  std::uintptr_t size = 0;
};

/// One routine at an address: its name as the debug information has it
/// (mangled where there is a linkage name), and the file and line it stands
/// at there.
struct Place {
  std::string routine;
  std::string file;
  std::int64_t line = 0;
};

/// A module of another process, whose addresses are to be named here.
struct LoadedModule {
  std::string path;
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t bias = 0;
};

/// Whether `path` names a library of the system's.
[[nodiscard]] bool isSystemLibrary(std::string_view path);

/// Names the addresses of the process whose modules these are, from now
/// on, instead of this process's.
void useModules(const std::vector<LoadedModule>& modules);

/// The module that holds `address`; false when none does.
[[nodiscard]] bool moduleAt(std::uintptr_t address, Module& module);

/// The symbol that holds `address`; false when none does.
[[nodiscard]] bool symbolAt(std::uintptr_t address, Symbol& symbol);

/// The routines at `address`, innermost first: the inlined ones, then the
/// one whose code it is. Empty without debug information; none where the
/// module has some but it could not be read (for want of memory).
[[nodiscard]] std::optional<std::vector<Place>> placesAt(std::uintptr_t address);

}  // namespace runtime::detail::naming
