# The frame chain: a debug build records every active routine of the
# program's own code, so that exceptions and fatal reports carry a call trace
# with the line each routine is at. Other builds record no frames and pay
# nothing per call; their traces come from the unwinder.
#
# Instrumented are the program's routines, not the system headers nor the
# runtime and the harness plumbing, so traces show the user's routines and
# the library's. Names, files and lines are read only when a trace is shown.

set(OPTIONS_CALL_DEPTH_LIMIT 2000 CACHE STRING
  "Active routines allowed in a debug build before the process stops")

# Both compilers' debug builds record frames: GCC with
# -finstrument-functions, Clang with -finstrument-functions-after-inlining.
set(OPTIONS_FRAME_CHAIN OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(OPTIONS_FRAME_CHAIN ON)
endif()

# The instrumentation travels with the libraries (options_runtime links this
# target publicly), so every program that uses them, in this build or in a
# project that installed them, records its frames without copying flags. A
# target opts out with the property OPTIONS_NO_FRAME_CHAIN.
add_library(options_frame_chain INTERFACE)
add_library(options::frame_chain ALIAS options_frame_chain)
set_target_properties(options_frame_chain PROPERTIES EXPORT_NAME frame_chain)

if(OPTIONS_FRAME_CHAIN)
  # Not instrumented: the system headers, and the runtime and harness
  # plumbing, wherever their headers are.
  set(build_excluded ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
    ${PROJECT_SOURCE_DIR}/runtime/ ${PROJECT_SOURCE_DIR}/harness/)
  set(install_excluded ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
    $<INSTALL_PREFIX>/include/runtime/ $<INSTALL_PREFIX>/include/harness/)
  list(JOIN build_excluded "$<COMMA>" build_excluded)
  list(JOIN install_excluded "$<COMMA>" install_excluded)
  set(wanted "$<NOT:$<BOOL:$<TARGET_PROPERTY:OPTIONS_NO_FRAME_CHAIN>>>")
  # Chosen by the compiler of the target that is built, which may not be
  # the one that built the libraries. Clang has no exclusion list: traces
  # leave the standard library's, the runtime's and the harness's routines
  # out by name.
  set(gnu "$<AND:${wanted},$<CXX_COMPILER_ID:GNU>>")
  set(clang "$<AND:${wanted},$<CXX_COMPILER_ID:Clang>>")
  target_compile_options(options_frame_chain INTERFACE
    "$<${gnu}:-finstrument-functions>"
    "$<${gnu}:$<BUILD_INTERFACE:-finstrument-functions-exclude-file-list=${build_excluded}>>"
    "$<${gnu}:$<INSTALL_INTERFACE:-finstrument-functions-exclude-file-list=${install_excluded}>>"
    "$<${clang}:-finstrument-functions-after-inlining>")
  # GNU ld points the debug ranges of every discarded copy of an inline
  # function at the kept copy; libbacktrace then often picks the wrong unit
  # and finds no line. lld leaves the discarded ranges empty.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld OPTIONS_HAVE_LLD)
  if(OPTIONS_HAVE_LLD)
    target_link_options(options_frame_chain INTERFACE -fuse-ld=lld)
  else()
    message(WARNING "lld not found: trace lines of inline functions may lack file and line")
  endif()
endif()
