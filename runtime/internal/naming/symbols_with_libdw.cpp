// The naming back end of elfutils' libdw: modules, symbols, and the
// routines and lines that a module's debug information gives an address
// (its tables read here where they can be, the rest by the library).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string_view>

#include "runtime/internal/naming/backend.hpp"
#include "runtime/internal/naming/line_table.hpp"
#include "runtime/internal/naming/unit_entries.hpp"
#include "runtime/internal/unloaded_modules.hpp"
// Last: it routes the libraries' calls below through the loaded table.
#include "runtime/internal/naming/libdw_calls.hpp"

namespace runtime::detail::naming {

namespace {

/// Whether the file open on `descriptor` is the debug file of `module`:
/// their build IDs agree (or the module has none to compare).
bool isDebugFileOf(Dwfl_Module* module, int descriptor) {
  const unsigned char* wanted = nullptr;
  GElf_Addr at = 0;
  const int length = dwfl_module_build_id(module, &wanted, &at);
  if (length <= 0) return true;
  Elf* elf = elf_begin(descriptor, ELF_C_READ_MMAP, nullptr);
  const void* found = nullptr;
  const bool same = elf != nullptr && dwelf_elf_gnu_build_id(elf, &found) == length &&
                    std::memcmp(found, wanted, static_cast<std::size_t>(length)) == 0;
  elf_end(elf);
  return same;
}

/// The file that `module`'s debug link names, where the debugger looks for
/// it: beside the module, in its ".debug" folder, or under the system's
/// folder of debug files.
int openDebugLink(Dwfl_Module* module, std::string_view file, const char* link, char** found) {
  const std::string folder(file.substr(0, file.rfind('/') + 1));
  for (const std::string& path :
       {folder + link, folder + ".debug/" + link, "/usr/lib/debug" + folder + link}) {
    if (path == file) continue;
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (isDebugFileOf(module, descriptor)) {
      *found = strdup(path.c_str());  // the debug library's to free
      return descriptor;
    }
    close(descriptor);
  }
  return -1;
}

/// The program's own modules have their debug information read, in the
/// module, beside it (debug link, build ID) or split off; a system
/// library's separate debug files never are: a trace does not show them,
/// and they would cost more to read than the program itself. Found on this
/// machine only, never asked of a debuginfod server (the debug library's
/// standard search does where DEBUGINFOD_URLS is set): a trace must not
/// wait on the network, nor tell it what runs.
int findDebugInformation(Dwfl_Module* module, void** data, const char* name, Dwarf_Addr base,
                         const char* file, const char* link, GElf_Word crc, char** found) {
  const char* path = file != nullptr ? file : (name != nullptr ? name : "");
  if (isSystemLibrary(path)) return -1;
  const int byBuildId =
      dwfl_build_id_find_debuginfo(module, data, name, base, file, link, crc, found);
  if (byBuildId >= 0 || link == nullptr || path[0] != '/') return byBuildId;
  return openDebugLink(module, path, link, found);
}

char* debugSearchPath = nullptr;
const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, findDebugInformation, nullptr,
                                  &debugSearchPath};

struct Session {
  Dwfl* modules = nullptr;
  /// Another process's modules, given once: never read again from here.
  bool given = false;
};

/// A module's symbols that are code or data, by address, for finding the
/// one that holds an address without a search of the whole table each time.
class SymbolIndex {
 public:
  explicit SymbolIndex(Dwfl_Module* module) {
    const int count = dwfl_module_getsymtab(module);
    const int firstGlobal = dwfl_module_getsymtab_first_global(module);
    for (int i = 1; i < count; ++i) {
      GElf_Sym symbol{};
      GElf_Addr start = 0;
      GElf_Word section = 0;
      const char* name =
          dwfl_module_getsym_info(module, i, &symbol, &start, &section, nullptr, nullptr);
      const int type = GELF_ST_TYPE(symbol.st_info);
      if (name == nullptr || section == SHN_UNDEF || type == STT_SECTION || type == STT_FILE) {
        continue;
      }
      entries_.push_back({start, symbol.st_size, rankOf(symbol, i >= firstGlobal), name});
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.start < b.start; });
    std::uintptr_t reach = 0;
    for (const Entry& entry : entries_) {
      reach = std::max<std::uintptr_t>(reach, entry.start + entry.size);
      reaches_.push_back(reach);
    }
  }

  /// As the debug library chooses: of the symbols that hold `address`, a
  /// global one before a local one, the nearest, the strongest binding;
  /// else a symbol without size just below it that no other one covers.
  [[nodiscard]] bool find(std::uintptr_t address, Symbol& symbol) const {
    auto above = std::upper_bound(
        entries_.begin(), entries_.end(), address,
        [](std::uintptr_t value, const Entry& entry) { return value < entry.start; });
    const Entry* best = nullptr;
    for (auto at = above; at != entries_.begin();) {
      --at;
      if (reaches_[static_cast<std::size_t>(at - entries_.begin())] <= address) break;
      if (address < at->start + at->size && (best == nullptr || at->rank > best->rank)) best = &*at;
    }
    if (best == nullptr && above != entries_.begin()) {
      const auto below = std::prev(above);
      const std::size_t at = static_cast<std::size_t>(below - entries_.begin());
      if (below->size == 0 && (at == 0 || reaches_[at - 1] <= below->start)) best = &*below;
    }
    if (best == nullptr) return false;
    symbol = {best->name, best->start, best->size};
    return true;
  }

 private:
  struct Entry {
    std::uintptr_t start;
    std::uintptr_t size;
    int rank;
    const char* name;
  };

  static int rankOf(const GElf_Sym& symbol, bool global) {
    const int binding = GELF_ST_BIND(symbol.st_info);
    const int strength = binding == STB_GLOBAL ? 3 : binding == STB_WEAK ? 2 : 1;
    return (global ? 4 : 0) + strength;
  }

  std::vector<Entry> entries_;
  std::vector<std::uintptr_t> reaches_;  ///< the highest end of the entries up to each
};

/// The code addresses of one compilation unit, by its first entry.
struct UnitRange {
  Dwarf_Addr low = 0;
  Dwarf_Addr high = 0;
  Dwarf_Off unit = 0;
};

/// The units' code addresses, by address, for finding the unit of an
/// address. Several units may describe one routine's code (an inline
/// function's, whose copies the linker merged, in each unit that had one):
/// the first of them in the module describes the copy that the linker kept,
/// as it keeps the first copy it meets.
class UnitRanges {
 public:
  explicit UnitRanges(std::vector<UnitRange> ranges) : ranges_(std::move(ranges)) {
    std::sort(ranges_.begin(), ranges_.end(), [](const UnitRange& a, const UnitRange& b) {
      return a.low != b.low ? a.low < b.low : a.unit < b.unit;
    });
    Dwarf_Addr reach = 0;
    for (const UnitRange& range : ranges_) {
      reach = std::max(reach, range.high);
      reaches_.push_back(reach);
    }
  }

  /// The first unit of those whose code holds `address`; 0 when none does.
  [[nodiscard]] Dwarf_Off unitAt(Dwarf_Addr address) const {
    auto it = std::upper_bound(
        ranges_.begin(), ranges_.end(), address,
        [](Dwarf_Addr value, const UnitRange& range) { return value < range.low; });
    Dwarf_Off best = 0;
    // Ranges may nest or overlap: all below that reach it are looked at.
    while (it != ranges_.begin()) {
      --it;
      if (reaches_[static_cast<std::size_t>(it - ranges_.begin())] <= address) break;
      if (address < it->high && (best == 0 || it->unit < best)) best = it->unit;
    }
    return best;
  }

 private:
  std::vector<UnitRange> ranges_;
  std::vector<Dwarf_Addr> reaches_;  ///< the highest end of the ranges up to each
};

/// How much of the units' section a pass over their headers reads before
/// it gives the pages back.
constexpr std::size_t releaseStep = std::size_t{1} << 20;

/// What has been read of one module, kept for the traces to come.
struct ModuleIndex {
  std::optional<SymbolIndex> symbols;
  std::optional<UnitRanges> units;
  /// The sections read straight from the file, of its own debug information.
  struct Sections {
    LineSections lines;
    EntrySections entries;
    /// In a file mapping whose pages can be given back once read.
    bool releasable = false;
  };
  std::optional<Sections> sections;
  /// By the unit's offset; none where the debug library reads the table.
  std::map<Dwarf_Off, std::optional<LineTable>> lines;
};

std::map<Dwfl_Module*, ModuleIndex>& moduleIndexes() {
  static std::map<Dwfl_Module*, ModuleIndex> indexes;
  return indexes;
}

ModuleIndex& indexOf(Dwfl_Module* module) {
  return moduleIndexes()[module];
}

/// Forgets what was read of modules that are gone (or replaced).
void forgetGoneModules(Dwfl* modules) {
  std::set<Dwfl_Module*> present;
  dwfl_getmodules(
      modules,
      [](Dwfl_Module* module, void**, const char*, Dwarf_Addr, void* arg) {
        static_cast<std::set<Dwfl_Module*>*>(arg)->insert(module);
        return static_cast<int>(DWARF_CB_OK);
      },
      &present, 0);
  std::erase_if(moduleIndexes(), [&](const auto& entry) { return !present.contains(entry.first); });
}

void reportOwnModules(Dwfl* modules) {
  dwfl_report_begin(modules);
  dwfl_linux_proc_report(modules, getpid());
  dwfl_report_end(modules, nullptr, nullptr);
  forgetGoneModules(modules);
}

/// Opened at the first trace named, never at start-up; kept, so that the
/// debug information read for one trace serves the next.
Session& session() {
  static Session state = [] {
    Session opened{dwfl_begin(&callbacks), false};
    if (opened.modules != nullptr) reportOwnModules(opened.modules);
    return opened;
  }();
  return state;
}

Dwfl_Module* moduleOf(std::uintptr_t address) {
  Session& state = session();
  if (state.modules == nullptr) return nullptr;
  // A module unloaded since they were read: another may stand in its place.
  static std::uintptr_t readAt = 0;
  if (!state.given && readAt != unloads::unloadCount()) {
    readAt = unloads::unloadCount();
    reportOwnModules(state.modules);
  }
  Dwfl_Module* module = dwfl_addrmodule(state.modules, address);
  if (module == nullptr && !state.given) {
    // A module loaded since the modules were last read (dlopen).
    reportOwnModules(state.modules);
    module = dwfl_addrmodule(state.modules, address);
  }
  return module;
}

/// The section `name` of `elf`; null when it has none.
Elf_Scn* sectionOf(Elf* elf, std::string_view name, GElf_Shdr& header) {
  std::size_t names = 0;
  if (elf == nullptr || elf_getshdrstrndx(elf, &names) != 0) return nullptr;
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr;
       section = elf_nextscn(elf, section)) {
    if (gelf_getshdr(section, &header) == nullptr) continue;
    const char* found = elf_strptr(elf, names, header.sh_name);
    if (found != nullptr && name == found) return section;
  }
  return nullptr;
}

/// The bytes of the section `name` of `elf`, as they are in the file; empty
/// when it is absent, compressed or not in the file.
std::span<const std::byte> sectionBytes(Elf* elf, std::string_view name) {
  GElf_Shdr header{};
  Elf_Scn* section = sectionOf(elf, name, header);
  if (section == nullptr || header.sh_type == SHT_NOBITS ||
      (header.sh_flags & SHF_COMPRESSED) != 0) {
    return {};
  }
  Elf_Data* data = elf_rawdata(section, nullptr);
  if (data == nullptr || data->d_buf == nullptr) return {};
  return {static_cast<const std::byte*>(data->d_buf), data->d_size};
}

/// Whether `bytes` lie in a private mapping of a file: pages that can be
/// given back, and are read again from the file when next touched. The
/// debug library maps modules writable, but writes only into a relocatable
/// object's (which it relocates), never into a program's or a library's.
bool inFileMapping(std::span<const std::byte> bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long long low = 0;
    unsigned long long high = 0;
    unsigned long long inode = 0;
    std::array<char, 5> permissions{};
    // NOLINTNEXTLINE(cert-err34-c): a line that does not match is passed over
    if (std::sscanf(line.c_str(), "%llx-%llx %4s %*s %*s %llu", &low, &high, permissions.data(),
                    &inode) != 4) {
      continue;
    }
    if (begin >= low && begin < high) {
      return begin + bytes.size() <= high && permissions[0] == 'r' && permissions[3] == 'p' &&
             inode != 0;
    }
  }
  return false;
}

/// Gives back the pages wholly inside `bytes`, a part of a file mapping.
void releasePages(std::span<const std::byte> bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes.size()) & ~(page - 1);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): an address of the mapping
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

/// Every unit's code addresses: those the module's index of units gives
/// (GCC writes one), else the unit's own (Clang writes none). The debug
/// library reads every unit's header before it reads a later unit, which
/// maps a part of the file around each one; this pass reads them all once
/// and gives those pages back as it goes (the file stays in the system's
/// cache; what a trace reads later is mapped again).
UnitRanges unitRanges(Dwarf* dwarf) {
  Elf* elf = dwarf_getelf(dwarf);
  const std::vector<UnitAddresses> indexed = readUnitIndex(sectionBytes(elf, ".debug_aranges"));
  std::set<std::uint64_t> indexedUnits;
  for (const UnitAddresses& entry : indexed) indexedUnits.insert(entry.unit);
  const std::span<const std::byte> units = sectionBytes(elf, ".debug_info");
  GElf_Ehdr file{};
  const bool release = !units.empty() && gelf_getehdr(elf, &file) != nullptr &&
                       file.e_type != ET_REL && inFileMapping(units);
  std::size_t released = 0;

  std::vector<UnitRange> ranges;
  std::map<std::uint64_t, Dwarf_Off> entries;  // the first entry of each indexed unit
  Dwarf_CU* unit = nullptr;
  Dwarf_CU* next = nullptr;
  Dwarf_Die entry{};
  std::uint8_t type = 0;
  for (; dwarf_get_units(dwarf, unit, &next, nullptr, &type, &entry, nullptr) == 0; unit = next) {
    const Dwarf_Off offset = dwarf_dieoffset(&entry);
    const Dwarf_Off header = offset - dwarf_cuoffset(&entry);
    if (release && header - released >= releaseStep && header <= units.size()) {
      releasePages(units.subspan(released, header - released));
      released = header;
    }
    if (type != DW_UT_compile && type != DW_UT_skeleton) continue;
    if (indexedUnits.contains(header)) {
      entries.emplace(header, offset);
      continue;
    }
    Dwarf_Addr base = 0;
    Dwarf_Addr low = 0;
    Dwarf_Addr high = 0;
    for (std::ptrdiff_t at = 0; (at = dwarf_ranges(&entry, at, &base, &low, &high)) > 0;) {
      ranges.push_back({low, high, offset});
    }
  }
  if (release) releasePages(units.subspan(released));
  for (const UnitAddresses& address : indexed) {
    if (const auto found = entries.find(address.unit); found != entries.end()) {
      ranges.push_back({address.low, address.high, found->second});
    }
  }
  return UnitRanges(std::move(ranges));
}

/// The compilation unit that holds `address`, with the module's bias.
bool unitAt(Dwfl_Module* module, std::uintptr_t address, Dwarf_Die& unit, Dwarf_Addr& bias) {
  Dwarf* dwarf = dwfl_module_getdwarf(module, &bias);
  if (dwarf == nullptr) return false;
  std::optional<UnitRanges>& known = indexOf(module).units;
  if (!known) known = unitRanges(dwarf);
  const Dwarf_Off found = known->unitAt(address - bias);
  return found != 0 && dwarf_offdie(dwarf, found, &unit) != nullptr;
}

/// The sections of `module`'s own debug information that are read here,
/// `unit` being one of its units.
const ModuleIndex::Sections& sectionsOf(ModuleIndex& index, Dwarf_Die& unit) {
  if (!index.sections) {
    Elf* elf = dwarf_getelf(dwarf_cu_getdwarf(unit.cu));
    index.sections = {{sectionBytes(elf, ".debug_line"), sectionBytes(elf, ".debug_line_str"),
                       sectionBytes(elf, ".debug_str")},
                      {sectionBytes(elf, ".debug_info"), sectionBytes(elf, ".debug_abbrev")}};
    GElf_Ehdr file{};
    index.sections->releasable = gelf_getehdr(elf, &file) != nullptr && file.e_type != ET_REL &&
                                 inFileMapping(index.sections->entries.units);
  }
  return *index.sections;
}

/// The line table of `unit`, a unit of `module`'s own debug information,
/// read once; none where the debug library is to read it.
const std::optional<LineTable>& lineTableOf(Dwfl_Module* module, Dwarf_Die& unit) {
  ModuleIndex& index = indexOf(module);
  const auto [at, added] = index.lines.try_emplace(dwarf_dieoffset(&unit));
  if (!added) return at->second;
  const ModuleIndex::Sections& read = sectionsOf(index, unit);
  const LineSections& sections = read.lines;
  if (sections.lines.empty()) return at->second;
  // The unit's own entry read here: the debug library would read every
  // abbreviation of the unit to find that of the unit's entry (GCC numbers
  // it last).
  const Dwarf_Off header = dwarf_dieoffset(&unit) - dwarf_cuoffset(&unit);
  if (const auto facts =
          unitLineFacts(read.entries, {sections.strings, sections.lineStrings}, header)) {
    at->second =
        LineTable::read(sections, facts->lines, facts->folder != nullptr ? facts->folder : "");
    return at->second;
  }
  Dwarf_Attribute attribute;
  Dwarf_Word offset = 0;
  if (dwarf_formudata(dwarf_attr(&unit, DW_AT_stmt_list, &attribute), &offset) != 0) {
    return at->second;
  }
  const char* folder = dwarf_formstring(dwarf_attr(&unit, DW_AT_comp_dir, &attribute));
  at->second = LineTable::read(sections, offset, folder != nullptr ? folder : "");
  return at->second;
}

std::string pathOf(Dwfl_Module* module) {
  const char* file = nullptr;
  const char* name =
      dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file, nullptr);
  if (file != nullptr) return file;
  return name != nullptr ? name : "";
}

/// The unit whose entries describe `unit`'s code: its split part, when
/// the compiler put that in a file of its own.
Dwarf_Die describingUnit(Dwarf_Die unit) {
  Dwarf_Die split{};
  std::uint8_t type = 0;
  if (dwarf_cu_info(unit.cu, nullptr, &type, nullptr, &split, nullptr, nullptr, nullptr) == 0 &&
      type == DW_UT_skeleton && split.cu != nullptr) {
    return split;
  }
  return unit;
}

/// The entry that declares `routine` where its scope shows: past its
/// inlined and out-of-line instances to its declaration.
Dwarf_Die declarationOf(Dwarf_Die routine) {
  Dwarf_Attribute attribute;
  for (int hops = 0; hops < 8; ++hops) {
    Dwarf_Die next;
    if (dwarf_formref_die(dwarf_attr(&routine, DW_AT_abstract_origin, &attribute), &next) ==
            nullptr &&
        dwarf_formref_die(dwarf_attr(&routine, DW_AT_specification, &attribute), &next) ==
            nullptr) {
      break;
    }
    routine = next;
  }
  return routine;
}

std::string plainName(Dwarf_Die& entry) {
  Dwarf_Attribute attribute;
  const char* name = dwarf_formstring(dwarf_attr_integrate(&entry, DW_AT_name, &attribute));
  return name != nullptr ? name : "";
}

/// The entries that hold `entry`, from it outward to its unit. Found by
/// their offsets: an entry's children lie between it and its next sibling,
/// so only the entries on the way to it are read.
std::vector<Dwarf_Die> enclosingScopes(Dwarf_Die& entry) {
  std::vector<Dwarf_Die> scopes;
  Dwarf_Die parent;
  if (dwarf_diecu(&entry, &parent, nullptr, nullptr) == nullptr) return scopes;
  const Dwarf_Off wanted = dwarf_dieoffset(&entry);
  for (int depth = 0; depth < 256; ++depth) {
    scopes.push_back(parent);
    Dwarf_Die child;
    if (dwarf_child(&parent, &child) != 0) return {};
    for (;;) {
      const Dwarf_Off at = dwarf_dieoffset(&child);
      if (at == wanted) {
        scopes.push_back(child);
        std::reverse(scopes.begin(), scopes.end());
        return scopes;
      }
      Dwarf_Die next;
      const bool last = dwarf_siblingof(&child, &next) != 0;
      if (last || wanted < dwarf_dieoffset(&next)) {
        if (wanted < at) return {};
        break;  // inside this child
      }
      child = next;
    }
    parent = child;
  }
  return {};
}

/// The name of a routine that has no linkage name, qualified by the scopes
/// that hold its declaration, spelt as the demangler spells names: a
/// namespace without a name is "(anonymous namespace)", a lambda's class
/// "{lambda()#1}".
std::string qualifiedName(Dwarf_Die routine, int depth) {
  Dwarf_Die declaration = declarationOf(routine);
  std::string name = plainName(declaration);
  std::vector<Dwarf_Die> scopes = enclosingScopes(declaration);
  const std::size_t count = scopes.size();
  for (std::size_t i = 1; i < count && depth < 8; ++i) {
    Dwarf_Die& scope = scopes[i];
    std::string part = plainName(scope);
    switch (dwarf_tag(&scope)) {
      case DW_TAG_namespace:
        if (part.empty()) part = "(anonymous namespace)";
        break;
      case DW_TAG_class_type:
      case DW_TAG_structure_type:
      case DW_TAG_union_type:
        if (part.empty() || part.starts_with("<lambda")) part = "{lambda()#1}";
        break;
      case DW_TAG_subprogram:
      case DW_TAG_inlined_subroutine:
        // A local class's routine: its scope is the routine that holds it.
        name.insert(0, qualifiedName(scope, depth + 1).append("::"));
        i = count;
        continue;
      default:
        continue;
    }
    name.insert(0, part.append("::"));
  }
  return name;
}

/// A routine's name: its linkage name where it has one (which says its
/// scope), else its name qualified by its scopes.
std::string routineNameOf(Dwarf_Die& routine) {
  Dwarf_Attribute attribute;
  for (const unsigned name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
    if (const char* text = dwarf_formstring(dwarf_attr_integrate(&routine, name, &attribute))) {
      return text;
    }
  }
  return qualifiedName(routine, 0);
}

std::uint64_t unsignedAttribute(Dwarf_Die& entry, unsigned name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_formudata(dwarf_attr(&entry, name, &attribute), &value) != 0) return 0;
  return value;
}

/// An entry whose code holds an address, and what the naming reads of it:
/// its tag and, for an inlined routine, its call where the scan read it.
struct ScopeEntry {
  Dwarf_Die entry;
  int tag = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> call;  ///< file and line
};

/// Adds to `path` the entries under `parent` whose code holds `pc` (a
/// module address), outermost first: routines, inlined routines and
/// blocks, as they nest in the code. Only what holds `pc` is entered, and
/// namespaces, which hold routines. False when none holds it.
bool addScopesAt(Dwarf_Die& parent, Dwarf_Addr pc, std::vector<ScopeEntry>& path, int depth,
                 bool everywhere) {
  Dwarf_Die entry;
  if (depth > 256 || dwarf_child(&parent, &entry) != 0) return false;
  do {
    const int tag = dwarf_tag(&entry);
    const bool scope = tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine ||
                       tag == DW_TAG_lexical_block || tag == DW_TAG_try_block ||
                       tag == DW_TAG_catch_block;
    // Only an entry with code can hold it: its form says so without reading it.
    if (scope && (dwarf_hasattr(&entry, DW_AT_low_pc) || dwarf_hasattr(&entry, DW_AT_ranges)) &&
        dwarf_haspc(&entry, pc) == 1) {
      path.push_back({entry, tag, std::nullopt});
      addScopesAt(entry, pc, path, depth + 1, everywhere);
      return true;
    }
    if ((everywhere || tag == DW_TAG_namespace) && dwarf_haschildren(&entry) != 0 &&
        addScopesAt(entry, pc, path, depth + 1, everywhere)) {
      return true;
    }
  } while (dwarf_siblingof(&entry, &entry) == 0);
  return false;
}

/// The entries of `unit` whose code holds `pc`, outermost first. Read by a
/// scan of the unit's bytes, which reads an entry many times faster than
/// the debug library's walk (that must read every entry below one it
/// passes over, where the compiler gave no sibling's offset: Clang), and
/// reads what the naming needs of them, where the library would read most
/// of the unit's abbreviations to find theirs; a split unit's, or one the
/// scan cannot read, by that walk.
std::vector<ScopeEntry> scopesAt(Dwfl_Module* module, Dwarf_Die& found, Dwarf_Die& unit,
                                 Dwarf_Addr pc, bool everywhere) {
  std::vector<ScopeEntry> path;
  if (unit.cu == found.cu) {
    Dwarf* dwarf = dwarf_cu_getdwarf(unit.cu);
    const Dwarf_Off header = dwarf_dieoffset(&unit) - dwarf_cuoffset(&unit);
    const auto holds = [&](std::uint64_t offset) {
      Dwarf_Die entry;
      return dwarf_offdie(dwarf, offset, &entry) != nullptr && dwarf_haspc(&entry, pc) == 1;
    };
    const ModuleIndex::Sections& sections = sectionsOf(indexOf(module), unit);
    const auto scopes = naming::scopesAt(sections.entries, header, pc, holds, everywhere);
    // The scan read much of the unit, of which a trace needs a few entries
    // more: its pages are given back (and read again where touched).
    if (sections.releasable) releasePages(unitBytes(sections.entries.units, header));
    if (scopes) {
      for (const Scope& scope : *scopes) {
        ScopeEntry entry{{}, static_cast<int>(scope.tag), std::nullopt};
        if (dwarf_offdie(dwarf, scope.offset, &entry.entry) == nullptr) return {};
        if (!scope.callUnread) entry.call = {{scope.callFile, scope.callLine}};
        path.push_back(entry);
      }
      return path;
    }
  }
  addScopesAt(unit, pc, path, 0, everywhere);
  return path;
}

/// The files and lines of a unit: from its line table, read here where it
/// can be, else by the debug library (which reads and sorts all its rows).
class UnitLines {
 public:
  /// `unit` holds the code, `described` its entries (its split part).
  UnitLines(Dwfl_Module* module, Dwarf_Die& unit, Dwarf_Die& described)
      : unit_(unit), described_(described), table_(lineTableOf(module, unit)) {}

  /// The file and line at `pc`, a module address; empty where none.
  [[nodiscard]] Place at(Dwarf_Addr pc) const {
    std::optional<LineRow> row;
    if (table_ && table_->rowAt(pc, row)) {
      const char* file = row ? table_->file(row->file) : nullptr;
      return file != nullptr ? Place{{}, file, row->line} : Place{};
    }
    Dwarf_Line* line = dwarf_getsrc_die(&unit_, pc);
    const char* file = line != nullptr ? dwarf_linesrc(line, nullptr, nullptr) : nullptr;
    int number = 0;
    if (file == nullptr || dwarf_lineno(line, &number) != 0) return {};
    return {{}, file, number};
  }

  /// The path of the file that the described entries number `index`.
  [[nodiscard]] const char* file(std::uint64_t index) const {
    if (table_ && described_.cu == unit_.cu) return table_->file(index);
    Dwarf_Files* files = nullptr;
    std::size_t count = 0;
    if (dwarf_getsrcfiles(&described_, &files, &count) != 0 || index >= count) return nullptr;
    return dwarf_filesrc(files, index, nullptr, nullptr);
  }

 private:
  Dwarf_Die& unit_;
  Dwarf_Die& described_;
  const std::optional<LineTable>& table_;
};

}  // namespace

void useModules(const std::vector<LoadedModule>& modules) {
  Session& state = session();
  if (state.modules == nullptr) return;
  dwfl_report_begin(state.modules);
  for (const LoadedModule& module : modules) {
    dwfl_report_elf(state.modules, module.path.c_str(), module.path.c_str(), -1, module.bias,
                    false);
  }
  dwfl_report_end(state.modules, nullptr, nullptr);
  forgetGoneModules(state.modules);
  state.given = true;
}

bool moduleAt(std::uintptr_t address, Module& module) {
  // A module unloaded since the trace was taken, as it was.
  if (unloads::ClosedModule closed; unloads::closedModuleAt(address, closed)) {
    module = {closed.path, closed.bias, false};
    return true;
  }
  Dwfl_Module* found = moduleOf(address);
  if (found == nullptr) return false;
  Dwarf_Addr bias = 0;
  if (dwfl_module_getelf(found, &bias) == nullptr) return false;
  module.path = pathOf(found);
  // As the loader names it (libstdc++.so.6, not the file the link leads to).
  Dl_info info{};
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a code address of this process
  if (!session().given && dladdr(reinterpret_cast<void*>(address), &info) != 0 &&
      info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
    module.path = info.dli_fname;
  }
  module.bias = bias;
  module.system = isSystemLibrary(module.path);
  return true;
}

bool symbolAt(std::uintptr_t address, Symbol& symbol) {
  if (unloads::ClosedModule closed; unloads::closedModuleAt(address, closed)) return false;
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr) return false;
  std::optional<SymbolIndex>& symbols = indexOf(module).symbols;
  if (!symbols) symbols.emplace(module);
  return symbols->find(address, symbol);
}

/// Whether the module's own file holds debug information: where it could
/// not be read, that says the reading failed (for want of memory), not that
/// there is none to read.
bool carriesDebugInformation(Dwfl_Module* module) {
  Dwarf_Addr bias = 0;
  GElf_Shdr header{};
  return sectionOf(dwfl_module_getelf(module, &bias), ".debug_info", header) != nullptr;
}

/// Adds the routines that `scopes` (outermost first) name at an address
/// whose own line is `here`, innermost first; false when no routine's
/// entry is among them.
bool addPlaces(const std::vector<ScopeEntry>& scopes, const UnitLines& lines, Place here,
               std::vector<Place>& places) {
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    Dwarf_Die entry = scope->entry;
    const int tag = scope->tag;
    if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
    // The routine whose code it is is named by its symbol, which says its
    // scope for every compiler.
    here.routine = tag == DW_TAG_subprogram ? std::string() : routineNameOf(entry);
    places.push_back(here);
    if (tag == DW_TAG_subprogram) return true;
    // An inlined routine's call stands in the routine that holds it.
    const auto [file, line] = scope->call ? *scope->call
                                          : std::pair{unsignedAttribute(entry, DW_AT_call_file),
                                                      unsignedAttribute(entry, DW_AT_call_line)};
    const char* name = lines.file(file);
    here = {{}, name != nullptr ? name : "", static_cast<std::int64_t>(line)};
  }
  return false;
}

std::optional<std::vector<Place>> placesAt(std::uintptr_t address) try {
  std::vector<Place> places;
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr || isSystemLibrary(pathOf(module))) return places;
  Dwarf_Addr bias = 0;
  if (dwfl_module_getdwarf(module, &bias) == nullptr) {
    if (carriesDebugInformation(module)) return std::nullopt;
    return places;
  }
  Dwarf_Die found{};
  if (!unitAt(module, address, found, bias)) return places;
  Dwarf_Die unit = describingUnit(found);

  // The line table stays with the unit in the module, split or not.
  const UnitLines lines(module, found, unit);
  const Place here = lines.at(address - bias);

  // A routine defined in another routine's scope (a lambda's, by GCC) is
  // described inside that routine's entry, which holds other code: looked
  // for everywhere in the unit only where the usual walk finds no routine.
  if (!addPlaces(scopesAt(module, found, unit, address - bias, false), lines, here, places)) {
    places.clear();
    if (!addPlaces(scopesAt(module, found, unit, address - bias, true), lines, here, places)) {
      // The line alone tells where it is, when the unit's code holds the
      // address. Another unit's line would be another routine's (a module
      // whose own code has no debug information, linked with code that has).
      places.clear();
      if (!here.file.empty() && dwarf_haspc(&found, address - bias) == 1) places.push_back(here);
    }
  }
  return places;
} catch (const std::bad_alloc&) {
  return std::nullopt;
}

}  // namespace runtime::detail::naming
