// elfutils' libdw (with its libelf), opened at the first trace that needs
// names instead of linked: a program that never names a frame never loads
// it, nor the compression libraries it brings. Included by the back end
// alone, after the libraries' headers: each of their calls there goes
// through this table (libdw_calls.hpp).
#pragma once

#include <dwarf.h>
#include <elfutils/libdwelf.h>
#include <elfutils/libdwfl.h>
#include <gelf.h>

// Every function of theirs that the back end calls.
#define OPTIONS_LIBDW_FUNCTIONS(X)      \
  X(dwarf_attr)                         \
  X(dwarf_attr_integrate)               \
  X(dwarf_child)                        \
  X(dwarf_cu_getdwarf)                  \
  X(dwarf_cu_info)                      \
  X(dwarf_cuoffset)                     \
  X(dwarf_diecu)                        \
  X(dwarf_dieoffset)                    \
  X(dwarf_filesrc)                      \
  X(dwarf_formref_die)                  \
  X(dwarf_formstring)                   \
  X(dwarf_formudata)                    \
  X(dwarf_get_units)                    \
  X(dwarf_getelf)                       \
  X(dwarf_getsrc_die)                   \
  X(dwarf_getsrcfiles)                  \
  X(dwarf_hasattr)                      \
  X(dwarf_haschildren)                  \
  X(dwarf_haspc)                        \
  X(dwarf_lineno)                       \
  X(dwarf_linesrc)                      \
  X(dwarf_offdie)                       \
  X(dwarf_ranges)                       \
  X(dwarf_siblingof)                    \
  X(dwarf_tag)                          \
  X(dwelf_elf_gnu_build_id)             \
  X(dwfl_addrmodule)                    \
  X(dwfl_begin)                         \
  X(dwfl_build_id_find_debuginfo)       \
  X(dwfl_getmodules)                    \
  X(dwfl_linux_proc_find_elf)           \
  X(dwfl_linux_proc_report)             \
  X(dwfl_module_build_id)               \
  X(dwfl_module_getdwarf)               \
  X(dwfl_module_getelf)                 \
  X(dwfl_module_getsym_info)            \
  X(dwfl_module_getsymtab)              \
  X(dwfl_module_getsymtab_first_global) \
  X(dwfl_module_info)                   \
  X(dwfl_report_begin)                  \
  X(dwfl_report_elf)                    \
  X(dwfl_report_end)                    \
  X(elf_begin)                          \
  X(elf_end)                            \
  X(elf_getshdrstrndx)                  \
  X(elf_nextscn)                        \
  X(elf_rawdata)                        \
  X(elf_strptr)                         \
  X(gelf_getehdr)                       \
  X(gelf_getshdr)

namespace runtime::detail::naming {

/// The libraries' functions.
struct Libdw {
#define OPTIONS_LIBDW_POINTER(name) decltype(&::name) name = nullptr;
  OPTIONS_LIBDW_FUNCTIONS(OPTIONS_LIBDW_POINTER)
#undef OPTIONS_LIBDW_POINTER
};

/// The table, filled at the first call: from the program itself where it
/// links the libraries, else from libdw.so.1 opened then. Null when neither
/// has them all (a static program without them, no libdw on the machine):
/// frames then show as module and offset.
[[nodiscard]] const Libdw* libdw() noexcept;

/// dwfl_linux_proc_find_elf, through the table, for the session's callbacks.
int findElfThroughTable(Dwfl_Module* module, void** data, const char* name, Dwarf_Addr base,
                        char** file, Elf** elf);

}  // namespace runtime::detail::naming
