#include "runtime/internal/naming/backend.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#if defined(OPTIONS_HAVE_LIBDW)
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#else
#include <dlfcn.h>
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

std::string pathOf(Dwfl_Module* module) {
  const char* file = nullptr;
  const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file,
                                      nullptr);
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

/// A routine's name: its linkage name where it has one (which says its
/// scope), else its plain name; either where its declaration gives it.
std::string routineNameOf(Dwarf_Die& routine) {
  Dwarf_Attribute attribute;
  for (const unsigned name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name, DW_AT_name}) {
    if (const char* text =
            dwarf_formstring(dwarf_attr_integrate(&routine, name, &attribute))) {
      return text;
    }
  }
  return {};
}

std::uint64_t unsignedAttribute(Dwarf_Die& entry, unsigned name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_formudata(dwarf_attr(&entry, name, &attribute), &value) != 0) return 0;
  return value;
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
  module.bias = bias;
  module.system = isSystemLibrary(module.path);
  return true;
}

bool symbolAt(std::uintptr_t address, Symbol& symbol) {
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr) return false;
  GElf_Off offset = 0;
  GElf_Sym entry{};
  const char* name =
      dwfl_module_addrinfo(module, address, &offset, &entry, nullptr, nullptr, nullptr);
  if (name == nullptr) return false;
  symbol = {name, address - offset, entry.st_size};
  return true;
}

std::vector<Place> placesAt(std::uintptr_t address) {
  std::vector<Place> places;
  Dwfl_Module* module = moduleOf(address);
  if (module == nullptr || isSystemLibrary(pathOf(module))) return places;
  Dwarf_Addr bias = 0;
  Dwarf_Die* found = dwfl_module_addrdie(module, address, &bias);
  if (found == nullptr) return places;
  Dwarf_Die unit = describingUnit(*found);

  Place here;
  if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      here = {{}, file, number};
    }
  }
  Dwarf_Files* files = nullptr;
  std::size_t fileCount = 0;
  if (dwarf_getsrcfiles(&unit, &files, &fileCount) != 0) files = nullptr;

  Dwarf_Die* scopes = nullptr;
  const int scopeCount = dwarf_getscopes(&unit, address - bias, &scopes);
  for (int i = 0; i < scopeCount; ++i) {
    Dwarf_Die& scope = scopes[i];
    const int tag = dwarf_tag(&scope);
    if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
    here.routine = routineNameOf(scope);
    places.push_back(here);
    if (tag == DW_TAG_subprogram) break;
    // An inlined routine's call stands in the routine that holds it.
    const std::uint64_t file = unsignedAttribute(scope, DW_AT_call_file);
    const char* name = files != nullptr && file < fileCount
                           ? dwarf_filesrc(files, file, nullptr, nullptr)
                           : nullptr;
    here = {{}, name != nullptr ? name : "",
            static_cast<std::int64_t>(unsignedAttribute(scope, DW_AT_call_line))};
  }
  std::free(scopes);  // NOLINT(cppcoreguidelines-no-malloc): libdw's allocation
  if (places.empty() && !here.file.empty()) places.push_back(here);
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
