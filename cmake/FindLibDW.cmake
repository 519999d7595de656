# Finds elfutils' libdw, which names call traces, as the target LibDW::LibDW,
# with the libelf it reads modules with (the naming reads a few sections
# itself). The libraries must be built for the machine the programs run on:
# in a cross build, ones found for the build machine are passed over.
find_path(LibDW_INCLUDE_DIR elfutils/libdwfl.h)
find_library(LibDW_LIBRARY dw)
find_library(LibDW_ELF_LIBRARY elf)

# The ELF machine number of each library found, against the target's.
foreach(_libdw_variable LibDW_LIBRARY LibDW_ELF_LIBRARY)
  if(NOT ${_libdw_variable})
    continue()
  endif()
  get_filename_component(_libdw_file "${${_libdw_variable}}" REALPATH)
  file(READ "${_libdw_file}" _libdw_header LIMIT 20 HEX)
  set(_libdw_machines x86_64 3e00 AMD64 3e00 aarch64 b700 arm64 b700)
  list(FIND _libdw_machines "${CMAKE_SYSTEM_PROCESSOR}" _libdw_at)
  if(_libdw_header MATCHES "^7f454c46" AND _libdw_at GREATER_EQUAL 0)
    math(EXPR _libdw_at "${_libdw_at} + 1")
    list(GET _libdw_machines ${_libdw_at} _libdw_wanted)
    string(SUBSTRING "${_libdw_header}" 36 4 _libdw_machine)
    if(NOT _libdw_machine STREQUAL _libdw_wanted)
      set(${_libdw_variable} "${_libdw_variable}-NOTFOUND" CACHE FILEPATH "for the target" FORCE)
    endif()
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibDW
  REQUIRED_VARS LibDW_LIBRARY LibDW_ELF_LIBRARY LibDW_INCLUDE_DIR)
mark_as_advanced(LibDW_INCLUDE_DIR LibDW_LIBRARY LibDW_ELF_LIBRARY)
if(LibDW_FOUND AND NOT TARGET LibDW::LibDW)
  add_library(LibDW::LibDW UNKNOWN IMPORTED)
  set_target_properties(LibDW::LibDW PROPERTIES IMPORTED_LOCATION "${LibDW_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LibDW_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${LibDW_ELF_LIBRARY}")
endif()
