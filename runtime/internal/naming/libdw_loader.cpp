#include "runtime/internal/naming/libdw_loader.hpp"

#include <dlfcn.h>
#include <sys/auxv.h>

// Weak: resolved where the program links the libraries itself (a static
// program must, dlopen being no choice there), null elsewhere.
// NOLINTNEXTLINE(bugprone-macro-parentheses): the name is a declarator.
#define OPTIONS_LIBDW_WEAK(name) extern "C" [[gnu::weak]] decltype(::name) name;
OPTIONS_LIBDW_FUNCTIONS(OPTIONS_LIBDW_WEAK)
#undef OPTIONS_LIBDW_WEAK

namespace runtime::detail::naming {

namespace {

/// The program's own copies, when it has every one.
bool fromProgram(Libdw& table) {
  bool all = true;
#define OPTIONS_LIBDW_LINKED(name) \
  table.name = &::name;            \
  all = all && table.name != nullptr;
  OPTIONS_LIBDW_FUNCTIONS(OPTIONS_LIBDW_LINKED)
#undef OPTIONS_LIBDW_LINKED
  return all;
}

/// libdw.so.1's, opened now and kept open. Never in a static program
/// (no dynamic loader), where opening it would bring a second C library.
bool fromLibrary(Libdw& table) {
  if (getauxval(AT_BASE) == 0) return false;
  void* library = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool all = true;
#define OPTIONS_LIBDW_OPENED(name)                                            \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, #name)); \
  all = all && table.name != nullptr;
  OPTIONS_LIBDW_FUNCTIONS(OPTIONS_LIBDW_OPENED)
#undef OPTIONS_LIBDW_OPENED
  return all;
}

}  // namespace

const Libdw* libdw() noexcept {
  static const Libdw* const loaded = []() -> const Libdw* {
    static Libdw table;
    if (fromProgram(table) || fromLibrary(table)) return &table;
    return nullptr;
  }();
  return loaded;
}

int findElfThroughTable(Dwfl_Module* module, void** data, const char* name, Dwarf_Addr base,
                        char** file, Elf** elf) {
  return libdw()->dwfl_linux_proc_find_elf(module, data, name, base, file, elf);
}

}  // namespace runtime::detail::naming
