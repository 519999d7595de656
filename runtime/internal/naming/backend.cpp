#include "runtime/internal/naming/backend.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string_view>

#if defined(OPTIONS_HAVE_LIBDW)
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#else
#include <link.h>
#endif

namespace runtime::detail::naming {

bool isSystemLibrary(std::string_view path) {
  const auto startsWith = [&](std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return path.starts_with(prefix); });
  };
  // The vDSO and the like have a name without "/" and count as the system's.
  return startsWith({"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"}) ||
         (!path.empty() && path.find('/') == std::string_view::npos);
}

#if defined(OPTIONS_HAVE_LIBDW)

namespace {

/// The program's own modules have their debug information read, in the
/// module, beside it (debug link, build ID) or split off; a system
/// library's separate debug files never are: a trace does not show them,
/// and they would cost more to read than the program itself.
int findDebugInformation(Dwfl_Module* module, void** data, const char* name, Dwarf_Addr base,
                         const char* file, const char* link, GElf_Word crc, char** found) {
  if (isSystemLibrary(file != nullptr ? file : (name != nullptr ? name : ""))) return -1;
  return dwfl_standard_find_debuginfo(module, data, name, base, file, link, crc, found);
}

char* debugSearchPath = nullptr;
const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, findDebugInformation, nullptr,
                                  &debugSearchPath};

struct Session {
  Dwfl* modules = nullptr;
  /// Another process's modules, given once: never read again from here.
  bool given = false;
};

void reportOwnModules(Dwfl* modules) {
  dwfl_report_begin(modules);
  dwfl_linux_proc_report(modules, getpid());
  dwfl_report_end(modules, nullptr, nullptr);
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
  Dwfl_Module* module = dwfl_addrmodule(state.modules, address);
  if (module == nullptr && !state.given) {
    // A module loaded since the modules were last read (dlopen).
    reportOwnModules(state.modules);
    module = dwfl_addrmodule(state.modules, address);
  }
  return module;
}

/// The code addresses of one compilation unit, for the modules that have no
/// index of them (Clang writes none).
struct UnitRange {
  Dwarf_Addr low = 0;
  Dwarf_Addr high = 0;
  Dwarf_Off unit = 0;
};

std::vector<UnitRange> unitRanges(Dwarf* dwarf) {
  std::vector<UnitRange> ranges;
  Dwarf_CU* unit = nullptr;
  Dwarf_CU* next = nullptr;
  Dwarf_Die entry{};
  std::uint8_t type = 0;
  for (; dwarf_get_units(dwarf, unit, &next, nullptr, &type, &entry, nullptr) == 0; unit = next) {
    if (type != DW_UT_compile && type != DW_UT_skeleton) continue;
    Dwarf_Addr base = 0;
    Dwarf_Addr low = 0;
    Dwarf_Addr high = 0;
    for (std::ptrdiff_t at = 0; (at = dwarf_ranges(&entry, at, &base, &low, &high)) > 0;) {
      ranges.push_back({low, high, dwarf_dieoffset(&entry)});
    }
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const UnitRange& a, const UnitRange& b) { return a.low < b.low; });
  return ranges;
}

/// The compilation unit that holds `address`, with the module's bias.
bool unitAt(Dwfl_Module* module, std::uintptr_t address, Dwarf_Die& unit, Dwarf_Addr& bias) {
  // The module's index of units may name one that stops short of the
  // address (it holds only some of the units: those of another compiler).
  if (Dwarf_Die* found = dwfl_module_addrdie(module, address, &bias);
      found != nullptr && dwarf_haspc(found, address - bias) == 1) {
    unit = *found;
    return true;
  }
  Dwarf* dwarf = dwfl_module_getdwarf(module, &bias);
  if (dwarf == nullptr) return false;
  static std::map<Dwarf*, std::vector<UnitRange>> indexes;
  auto [at, added] = indexes.try_emplace(dwarf);
  if (added) at->second = unitRanges(dwarf);
  const std::vector<UnitRange>& ranges = at->second;
  const Dwarf_Addr wanted = address - bias;
  auto it =
      std::upper_bound(ranges.begin(), ranges.end(), wanted,
                       [](Dwarf_Addr value, const UnitRange& range) { return value < range.low; });
  // Ranges may nest or overlap (a unit's ranges are not merged): the
  // nearest ones below are searched.
  while (it != ranges.begin()) {
    --it;
    if (wanted < it->high) return dwarf_offdie(dwarf, it->unit, &unit) != nullptr;
  }
  return false;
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

/// The name of a routine that has no linkage name, qualified by the scopes
/// that hold its declaration, spelt as the demangler spells names: a
/// namespace without a name is "(anonymous namespace)", a lambda's class
/// "{lambda()#1}".
std::string qualifiedName(Dwarf_Die routine, int depth) {
  Dwarf_Die declaration = declarationOf(routine);
  std::string name = plainName(declaration);
  Dwarf_Die* scopes = nullptr;
  const int count = dwarf_getscopes_die(&declaration, &scopes);
  for (int i = 1; i < count && depth < 8; ++i) {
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
  std::free(scopes);  // NOLINT(cppcoreguidelines-no-malloc): libdw's allocation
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

/// Adds to `path` the entries under `parent` whose code holds `pc` (a
/// module address), outermost first: routines, inlined routines and
/// blocks, as they nest in the code. Only what holds `pc` is entered, and
/// namespaces, which hold routines. False when none holds it.
bool addScopesAt(Dwarf_Die& parent, Dwarf_Addr pc, std::vector<Dwarf_Die>& path, int depth) {
  Dwarf_Die entry;
  if (depth > 256 || dwarf_child(&parent, &entry) != 0) return false;
  do {
    const int tag = dwarf_tag(&entry);
    const bool scope = tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine ||
                       tag == DW_TAG_lexical_block || tag == DW_TAG_try_block ||
                       tag == DW_TAG_catch_block;
    if (scope && dwarf_haspc(&entry, pc) == 1) {
      path.push_back(entry);
      addScopesAt(entry, pc, path, depth + 1);
      return true;
    }
    if (tag == DW_TAG_namespace && addScopesAt(entry, pc, path, depth + 1)) return true;
  } while (dwarf_siblingof(&entry, &entry) == 0);
  return false;
}

std::vector<Dwarf_Die> scopesAt(Dwarf_Die unit, Dwarf_Addr pc) {
  std::vector<Dwarf_Die> path;
  addScopesAt(unit, pc, path, 0);
  return path;
}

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
  state.given = true;
}

bool moduleAt(std::uintptr_t address, Module& module) {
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
  // Each look-up searches the whole symbol table: the ones found are kept.
  static std::map<std::uintptr_t, Symbol> found;
  if (const auto known = found.find(address); known != found.end()) {
    symbol = known->second;
    return true;
  }
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr) return false;
  GElf_Off offset = 0;
  GElf_Sym entry{};
  const char* name =
      dwfl_module_addrinfo(module, address, &offset, &entry, nullptr, nullptr, nullptr);
  if (name == nullptr) return false;
  symbol = {name, address - offset, entry.st_size};
  found.emplace(address, symbol);
  return true;
}

std::vector<Place> placesAt(std::uintptr_t address) {
  std::vector<Place> places;
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr || isSystemLibrary(pathOf(module))) return places;
  Dwarf_Addr bias = 0;
  Dwarf_Die found{};
  if (!unitAt(module, address, found, bias)) return places;
  Dwarf_Die unit = describingUnit(found);

  // The line table stays with the unit in the module, split or not.
  Place here;
  if (Dwarf_Line* line = dwarf_getsrc_die(&found, address - bias)) {
    int number = 0;
    if (const char* file = dwarf_linesrc(line, nullptr, nullptr)) {
      dwarf_lineno(line, &number);
      here = {{}, file, number};
    }
  }
  Dwarf_Files* files = nullptr;
  std::size_t fileCount = 0;
  if (dwarf_getsrcfiles(&unit, &files, &fileCount) != 0) files = nullptr;

  std::vector<Dwarf_Die> scopes = scopesAt(unit, address - bias);
  bool describesRoutine = false;
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    const int tag = dwarf_tag(&*scope);
    if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
    // The routine whose code it is is named by its symbol, which says its
    // scope for every compiler.
    here.routine = tag == DW_TAG_subprogram ? std::string() : routineNameOf(*scope);
    places.push_back(here);
    if (tag == DW_TAG_subprogram) {
      describesRoutine = true;
      break;
    }
    // An inlined routine's call stands in the routine that holds it.
    const std::uint64_t file = unsignedAttribute(*scope, DW_AT_call_file);
    const char* name = files != nullptr && file < fileCount
                           ? dwarf_filesrc(files, file, nullptr, nullptr)
                           : nullptr;
    here = {{},
            name != nullptr ? name : "",
            static_cast<std::int64_t>(unsignedAttribute(*scope, DW_AT_call_line))};
  }
  // A routine defined in another routine's scope (a lambda's, by GCC) is not
  // among the scopes walked: the line alone tells where it is, when the
  // unit's code holds the address. Another unit's line would be another
  // routine's (a module whose own code has no debug information, linked
  // with code that has).
  if (!describesRoutine) {
    places.clear();
    if (!here.file.empty() && dwarf_haspc(&found, address - bias) == 1) places.push_back(here);
  }
  return places;
}

#else  // no back end: names from the loader's dynamic symbols alone

namespace {

/// The loader's record of `address`'s module and symbol; false when none.
template <class Record>
bool loaderRecord(std::uintptr_t address, Dl_info& info, Record*& record, int which) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a code address of the program
  return dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&record),
                 which) != 0;
}

}  // namespace

void useModules(const std::vector<LoadedModule>& /*modules*/) {}

bool moduleAt(std::uintptr_t address, Module& module) {
  Dl_info info{};
  link_map* loaded = nullptr;
  if (!loaderRecord(address, info, loaded, RTLD_DL_LINKMAP) || info.dli_fname == nullptr) {
    return false;
  }
  module = {info.dli_fname, loaded != nullptr ? loaded->l_addr : 0,
            isSystemLibrary(info.dli_fname)};
  return true;
}

bool symbolAt(std::uintptr_t address, Symbol& symbol) {
  Dl_info info{};
  ElfW(Sym)* entry = nullptr;
  if (!loaderRecord(address, info, entry, RTLD_DL_SYMENT) || info.dli_sname == nullptr) {
    return false;
  }
  symbol = {info.dli_sname, reinterpret_cast<std::uintptr_t>(info.dli_saddr),
            entry != nullptr ? entry->st_size : 0};
  return true;
}

std::vector<Place> placesAt(std::uintptr_t /*address*/) {
  return {};
}

#endif

}  // namespace runtime::detail::naming
