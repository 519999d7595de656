// The libraries' calls of the back end, through the table of
// libdw_loader.hpp: included last, by the back end alone.
#pragma once

#include "runtime/internal/naming/libdw_loader.hpp"

// Every call of the back end's below goes through the table; only a session
// begins without one, and then finds none.
#define OPTIONS_LIBDW_CALL(name) (::runtime::detail::naming::libdw()->name)
// Yields a null session when there is no table, so the caller must stop there: the other macros
// dereference the table unchecked. Asking for the table twice costs little, as libdw() keeps its
// first answer, null included, and does not try to load again. The member name inside is not
// expanded again, because a macro is not replaced within its own expansion.
#define dwfl_begin(...)                                              \
  (::runtime::detail::naming::libdw() != nullptr                     \
       ? ::runtime::detail::naming::libdw()->dwfl_begin(__VA_ARGS__) \
       : nullptr)
// Takes no arguments, unlike the others, because this function is named as a callback and not
// called: the bare name has to turn into the address of a function with the same signature. That
// function uses the table unchecked, so it may run only once a session exists. Expanding the list
// of libdw_loader.hpp after this point would replace the name there too.
#define dwfl_linux_proc_find_elf ::runtime::detail::naming::findElfThroughTable
// Being function-like, this and its neighbours rewrite a name only where a parenthesis follows it.
// The libraries' headers must therefore come first, or their declarations would be rewritten as
// well. Calls have to be written unqualified, since a leading "::" would end up before a
// parenthesised expression and not compile. A newly used function needs an entry in
// OPTIONS_LIBDW_FUNCTIONS too, because the name is looked up as a member of Libdw.
#define dwarf_attr(...) OPTIONS_LIBDW_CALL(dwarf_attr)(__VA_ARGS__)
#define dwarf_attr_integrate(...) OPTIONS_LIBDW_CALL(dwarf_attr_integrate)(__VA_ARGS__)
#define dwarf_child(...) OPTIONS_LIBDW_CALL(dwarf_child)(__VA_ARGS__)
#define dwarf_cu_getdwarf(...) OPTIONS_LIBDW_CALL(dwarf_cu_getdwarf)(__VA_ARGS__)
#define dwarf_cu_info(...) OPTIONS_LIBDW_CALL(dwarf_cu_info)(__VA_ARGS__)
#define dwarf_cuoffset(...) OPTIONS_LIBDW_CALL(dwarf_cuoffset)(__VA_ARGS__)
#define dwarf_diecu(...) OPTIONS_LIBDW_CALL(dwarf_diecu)(__VA_ARGS__)
#define dwarf_dieoffset(...) OPTIONS_LIBDW_CALL(dwarf_dieoffset)(__VA_ARGS__)
#define dwarf_filesrc(...) OPTIONS_LIBDW_CALL(dwarf_filesrc)(__VA_ARGS__)
#define dwarf_formref_die(...) OPTIONS_LIBDW_CALL(dwarf_formref_die)(__VA_ARGS__)
#define dwarf_formstring(...) OPTIONS_LIBDW_CALL(dwarf_formstring)(__VA_ARGS__)
#define dwarf_formudata(...) OPTIONS_LIBDW_CALL(dwarf_formudata)(__VA_ARGS__)
#define dwarf_get_units(...) OPTIONS_LIBDW_CALL(dwarf_get_units)(__VA_ARGS__)
#define dwarf_getelf(...) OPTIONS_LIBDW_CALL(dwarf_getelf)(__VA_ARGS__)
#define dwarf_getsrc_die(...) OPTIONS_LIBDW_CALL(dwarf_getsrc_die)(__VA_ARGS__)
#define dwarf_getsrcfiles(...) OPTIONS_LIBDW_CALL(dwarf_getsrcfiles)(__VA_ARGS__)
#define dwarf_hasattr(...) OPTIONS_LIBDW_CALL(dwarf_hasattr)(__VA_ARGS__)
#define dwarf_haschildren(...) OPTIONS_LIBDW_CALL(dwarf_haschildren)(__VA_ARGS__)
#define dwarf_haspc(...) OPTIONS_LIBDW_CALL(dwarf_haspc)(__VA_ARGS__)
#define dwarf_lineno(...) OPTIONS_LIBDW_CALL(dwarf_lineno)(__VA_ARGS__)
#define dwarf_linesrc(...) OPTIONS_LIBDW_CALL(dwarf_linesrc)(__VA_ARGS__)
#define dwarf_offdie(...) OPTIONS_LIBDW_CALL(dwarf_offdie)(__VA_ARGS__)
#define dwarf_ranges(...) OPTIONS_LIBDW_CALL(dwarf_ranges)(__VA_ARGS__)
#define dwarf_siblingof(...) OPTIONS_LIBDW_CALL(dwarf_siblingof)(__VA_ARGS__)
#define dwarf_tag(...) OPTIONS_LIBDW_CALL(dwarf_tag)(__VA_ARGS__)
#define dwelf_elf_gnu_build_id(...) OPTIONS_LIBDW_CALL(dwelf_elf_gnu_build_id)(__VA_ARGS__)
#define dwfl_addrmodule(...) OPTIONS_LIBDW_CALL(dwfl_addrmodule)(__VA_ARGS__)
// Only calls are redirected. A bare mention, such as taking the address for a callback, would
// still refer to the library's own symbol, which the program need not link; such a use needs a
// forwarding function like findElfThroughTable.
#define dwfl_build_id_find_debuginfo(...) \
  OPTIONS_LIBDW_CALL(dwfl_build_id_find_debuginfo)(__VA_ARGS__)
#define dwfl_getmodules(...) OPTIONS_LIBDW_CALL(dwfl_getmodules)(__VA_ARGS__)
#define dwfl_linux_proc_report(...) OPTIONS_LIBDW_CALL(dwfl_linux_proc_report)(__VA_ARGS__)
#define dwfl_module_build_id(...) OPTIONS_LIBDW_CALL(dwfl_module_build_id)(__VA_ARGS__)
#define dwfl_module_getdwarf(...) OPTIONS_LIBDW_CALL(dwfl_module_getdwarf)(__VA_ARGS__)
#define dwfl_module_getelf(...) OPTIONS_LIBDW_CALL(dwfl_module_getelf)(__VA_ARGS__)
#define dwfl_module_getsym_info(...) OPTIONS_LIBDW_CALL(dwfl_module_getsym_info)(__VA_ARGS__)
#define dwfl_module_getsymtab(...) OPTIONS_LIBDW_CALL(dwfl_module_getsymtab)(__VA_ARGS__)
#define dwfl_module_getsymtab_first_global(...) \
  OPTIONS_LIBDW_CALL(dwfl_module_getsymtab_first_global)(__VA_ARGS__)
#define dwfl_module_info(...) OPTIONS_LIBDW_CALL(dwfl_module_info)(__VA_ARGS__)
#define dwfl_report_begin(...) OPTIONS_LIBDW_CALL(dwfl_report_begin)(__VA_ARGS__)
#define dwfl_report_elf(...) OPTIONS_LIBDW_CALL(dwfl_report_elf)(__VA_ARGS__)
#define dwfl_report_end(...) OPTIONS_LIBDW_CALL(dwfl_report_end)(__VA_ARGS__)
// The elf_ and gelf_ functions belong to libelf, yet need no handle of their own: dlsym on the
// handle of libdw also searches the libraries it depends on.
#define elf_begin(...) OPTIONS_LIBDW_CALL(elf_begin)(__VA_ARGS__)
#define elf_end(...) OPTIONS_LIBDW_CALL(elf_end)(__VA_ARGS__)
#define elf_getshdrstrndx(...) OPTIONS_LIBDW_CALL(elf_getshdrstrndx)(__VA_ARGS__)
#define elf_nextscn(...) OPTIONS_LIBDW_CALL(elf_nextscn)(__VA_ARGS__)
#define elf_rawdata(...) OPTIONS_LIBDW_CALL(elf_rawdata)(__VA_ARGS__)
#define elf_strptr(...) OPTIONS_LIBDW_CALL(elf_strptr)(__VA_ARGS__)
#define gelf_getehdr(...) OPTIONS_LIBDW_CALL(gelf_getehdr)(__VA_ARGS__)
#define gelf_getshdr(...) OPTIONS_LIBDW_CALL(gelf_getshdr)(__VA_ARGS__)
