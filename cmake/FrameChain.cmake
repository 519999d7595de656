# The frame chain: a debug build of a test program records every active
# routine of the program's own code, so that exceptions and fatal reports
# carry a call trace. Other builds record no frames and pay nothing per call.
#
# Two halves. The runtime library always carries the hooks that the
# instrumentation calls, and reads names, files and lines from the debug
# information with elfutils' libdw, only when a trace is shown.
# The instrumentation is a usage requirement of the interface target
# options::frame_chain, which the harness passes on to the
# programs that link it: each program's own configuration and compiler
# decide (cmake/optionsUsage.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/optionsUsage.cmake)

set(OPTIONS_CALL_DEPTH_LIMIT 2000 CACHE STRING
  "Active routines allowed in a debug build before the process stops")
options_check_depth_limit("${OPTIONS_CALL_DEPTH_LIMIT}")

# Whether this build's own programs (the self-check program, the examples,
# the tests) record frames: a debug build, with either compiler. The
# runtime finds its symbolizer itself (runtime/CMakeLists.txt).
set(OPTIONS_FRAME_CHAIN OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(OPTIONS_FRAME_CHAIN ON)
endif()

add_library(options_frame_chain INTERFACE)
add_library(options::frame_chain ALIAS options_frame_chain)
set_target_properties(options_frame_chain PROPERTIES EXPORT_NAME frame_chain)
# The installed package sets these from the consumer's compiler and prefix
# (optionsConfig.cmake); here they are the build's.
options_frame_chain_options(frame_chain_options ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
  ${PROJECT_SOURCE_DIR}/runtime/ ${PROJECT_SOURCE_DIR}/harness/)
target_compile_options(options_frame_chain INTERFACE "$<BUILD_INTERFACE:${frame_chain_options}>")
