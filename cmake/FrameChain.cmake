# The frame chain: a debug build of a test program records every active
# routine of the program's own code, so that exceptions and fatal reports
# carry a call trace. Other builds record no frames and pay nothing per call.
#
# Two halves. The runtime library always carries the hooks that the
# instrumentation calls, and reads names, files and lines from the debug
# information with GCC's libbacktrace (when the toolchain has it), only when
# a report is made. The instrumentation is a usage requirement of the
# interface target options::frame_chain, which the harness passes on to the
# programs that link it: each program's own configuration and compiler
# decide (cmake/optionsUsage.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/optionsUsage.cmake)

set(OPTIONS_CALL_DEPTH_LIMIT 2000 CACHE STRING
  "Active routines allowed in a debug build before the process stops")

# Clang finds GCC's libbacktrace and libsupc++ too.
set(OPTIONS_SYMBOLIZER OFF)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE OPTIONS_BACKTRACE_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include/backtrace.h
  OUTPUT_VARIABLE backtrace_header OUTPUT_STRIP_TRAILING_WHITESPACE)
# The demangler without heap allocation, usable in a signal handler.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libsupc++.a
  OUTPUT_VARIABLE OPTIONS_SUPCXX_LIBRARY OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${OPTIONS_BACKTRACE_LIBRARY}" AND IS_ABSOLUTE "${backtrace_header}"
   AND IS_ABSOLUTE "${OPTIONS_SUPCXX_LIBRARY}")
  set(OPTIONS_SYMBOLIZER ON)
  get_filename_component(OPTIONS_BACKTRACE_INCLUDE_DIR ${backtrace_header} DIRECTORY)
else()
  message(WARNING "libbacktrace not found: call traces stay empty")
endif()

# Whether this build's own programs (the self-check program, the examples,
# the tests) record frames: a GCC debug build with libbacktrace.
set(OPTIONS_FRAME_CHAIN OFF)
if(OPTIONS_SYMBOLIZER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(OPTIONS_FRAME_CHAIN ON)
endif()

add_library(options_frame_chain INTERFACE)
add_library(options::frame_chain ALIAS options_frame_chain)
set_target_properties(options_frame_chain PROPERTIES EXPORT_NAME frame_chain)
# The installed package sets these from the consumer's compiler and prefix
# (optionsConfig.cmake); here they are the build's.
options_frame_chain_options(frame_chain_options ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
  ${PROJECT_SOURCE_DIR}/runtime/ ${PROJECT_SOURCE_DIR}/harness/)
if(PROJECT_IS_TOP_LEVEL)
  # This repository's Clang build records no frames yet: its golden cases
  # expect none there. A consumer's Clang debug build records them.
  list(FILTER frame_chain_options EXCLUDE REGEX "after-inlining")
endif()
target_compile_options(options_frame_chain INTERFACE "$<BUILD_INTERFACE:${frame_chain_options}>")
