# Finds elfutils' libdw, which names call traces, as the target LibDW::LibDW.
# The library must be built for the machine the programs run on: in a cross
# build, one found for the build machine is passed over.
find_path(LibDW_INCLUDE_DIR elfutils/libdwfl.h)
find_library(LibDW_LIBRARY dw)

# The ELF machine number of the library found, against the target's.
if(LibDW_LIBRARY)
  get_filename_component(_libdw_file "${LibDW_LIBRARY}" REALPATH)
  file(READ "${_libdw_file}" _libdw_header LIMIT 20 HEX)
  set(_libdw_machines x86_64 3e00 AMD64 3e00 aarch64 b700 arm64 b700)
  list(FIND _libdw_machines "${CMAKE_SYSTEM_PROCESSOR}" _libdw_at)
  if(_libdw_header MATCHES "^7f454c46" AND _libdw_at GREATER_EQUAL 0)
    math(EXPR _libdw_at "${_libdw_at} + 1")
    list(GET _libdw_machines ${_libdw_at} _libdw_wanted)
    string(SUBSTRING "${_libdw_header}" 36 4 _libdw_machine)
    if(NOT _libdw_machine STREQUAL _libdw_wanted)
      set(LibDW_LIBRARY "LibDW_LIBRARY-NOTFOUND" CACHE FILEPATH "libdw for the target" FORCE)
    endif()
  endif()
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibDW REQUIRED_VARS LibDW_LIBRARY LibDW_INCLUDE_DIR)
mark_as_advanced(LibDW_INCLUDE_DIR LibDW_LIBRARY)
if(LibDW_FOUND AND NOT TARGET LibDW::LibDW)
  add_library(LibDW::LibDW UNKNOWN IMPORTED)
  set_target_properties(LibDW::LibDW PROPERTIES IMPORTED_LOCATION "${LibDW_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${LibDW_INCLUDE_DIR}")
endif()
