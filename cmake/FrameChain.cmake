# The frame chain: a debug build built with GCC records every active routine
# of the program's own code, so that exceptions and fatal reports carry a call
# trace. Other builds record no frames and pay nothing per call.
#
# Instrumented are the program's routines, not the system headers nor the
# runtime and the harness plumbing, so traces show the user's routines and
# the library's. Names, files and lines are read from the debug information
# with GCC's libbacktrace, only when a report is made.

set(OPTIONS_CALL_DEPTH_LIMIT 2000 CACHE STRING
  "Active routines allowed in a debug build before the process stops")

set(OPTIONS_FRAME_CHAIN OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
    OUTPUT_VARIABLE OPTIONS_BACKTRACE_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include/backtrace.h
    OUTPUT_VARIABLE backtrace_header OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The demangler without heap allocation, usable in a signal handler.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libsupc++.a
    OUTPUT_VARIABLE OPTIONS_SUPCXX_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${OPTIONS_BACKTRACE_LIBRARY}" AND IS_ABSOLUTE "${backtrace_header}"
     AND IS_ABSOLUTE "${OPTIONS_SUPCXX_LIBRARY}")
    set(OPTIONS_FRAME_CHAIN ON)
    get_filename_component(OPTIONS_BACKTRACE_INCLUDE_DIR ${backtrace_header} DIRECTORY)
  else()
    message(WARNING "libbacktrace not found: call traces stay empty")
  endif()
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
  target_compile_options(options_frame_chain INTERFACE
    "$<${wanted}:-finstrument-functions>"
    "$<${wanted}:$<BUILD_INTERFACE:-finstrument-functions-exclude-file-list=${build_excluded}>>"
    "$<${wanted}:$<INSTALL_INTERFACE:-finstrument-functions-exclude-file-list=${install_excluded}>>")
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
