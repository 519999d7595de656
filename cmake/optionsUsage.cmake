# The compile options that the libraries pass on to the programs that use
# them, built from the using project's own folders and compiler. Shipped with
# the package: the package configuration calls these with the consumer's
# values, this repository's build with its own.

# The frame chain of a test program: GCC and Clang debug builds of a target
# that links the harness record its active routines, so that exceptions and
# fatal reports carry call traces. The configuration and the compiler are the
# consuming target's; a target opts out with the property
# OPTIONS_NO_FRAME_CHAIN. GCC leaves the folders `excluded` (the system
# headers, the runtime's and the harness's) uninstrumented; Clang, which has no
# such list, instruments only what remains after inlining.
function(options_frame_chain_options out)
  list(JOIN ARGN "$<COMMA>" excluded)
  set(wanted "$<AND:$<CONFIG:Debug>,$<NOT:$<BOOL:$<TARGET_PROPERTY:OPTIONS_NO_FRAME_CHAIN>>>>")
  set(gnu "$<AND:${wanted},$<CXX_COMPILER_ID:GNU>>")
  set(clang "$<AND:${wanted},$<CXX_COMPILER_ID:Clang>>")
  set(${out}
    "$<${gnu}:-finstrument-functions>"
    "$<${gnu}:-finstrument-functions-exclude-file-list=${excluded}>"
    "$<${clang}:-finstrument-functions-after-inlining>"
    PARENT_SCOPE)
endfunction()

# Positions and trace files relative to the using project, for the test
# programs alone: its source folder `source` reads as "", and the folder
# `headers` that holds the libraries' headers (empty when it is `source`)
# as "options/". Check positions get it from -fmacro-prefix-map, which
# leaves the debug information alone, so that a debugger still finds every
# source; traces get it from the runtime, which makes the files that the
# debug information names relative when it prints them. The shortest folder
# comes first: GCC takes the last matching map and Clang the longest, so
# where folders nest both take the most specific one, as the runtime does.
function(options_source_root_options out source headers)
  set(keyed)
  set(maps "${source}/|")
  if(headers)
    list(APPEND maps "${headers}/|options/")
  endif()
  foreach(map ${maps})
    string(REPLACE "|" ";" map "${map}")
    list(GET map 0 folder)
    string(LENGTH "${folder}" length)
    list(JOIN map "=" map)
    list(APPEND keyed "${length}|-fmacro-prefix-map=${map}")
  endforeach()
  list(SORT keyed COMPARE NATURAL)
  list(TRANSFORM keyed REPLACE "^[0-9]+\\|" "")
  set(${out} ${keyed} PARENT_SCOPE)
endfunction()

# The same folders as C string literals for the runtime:
# OPTIONS_TRACE_SOURCE_ROOT and, when given, OPTIONS_TRACE_HEADERS_ROOT.
function(options_source_root_definitions out source headers)
  set(definitions)
  foreach(name SOURCE HEADERS)
    string(TOLOWER ${name} folder)
    set(folder "${${folder}}")
    if(NOT folder)
      continue()
    endif()
    string(REPLACE "\\" "\\\\" folder "${folder}")
    string(REPLACE "\"" "\\\"" folder "${folder}")
    list(APPEND definitions "OPTIONS_TRACE_${name}_ROOT=\"${folder}/\"")
  endforeach()
  set(${out} ${definitions} PARENT_SCOPE)
endfunction()

# A depth limit that the runtime can keep: a whole number from 128 (a trace
# shows up to 128 frames) to 100000, or nothing.
function(options_check_depth_limit limit)
  if(NOT limit STREQUAL "" AND (NOT limit MATCHES "^[0-9]+$" OR limit LESS 128
                               OR limit GREATER 100000))
    message(FATAL_ERROR "OPTIONS_CALL_DEPTH_LIMIT is ${limit}: a whole number from 128 to "
      "100000 is needed")
  endif()
endfunction()

# The call depth limit of a test program's debug build: the target's
# property OPTIONS_CALL_DEPTH_LIMIT, else `default` (may be empty: then the
# runtime's own).
function(options_depth_limit_definition out default)
  options_check_depth_limit("${default}")
  set(property "$<TARGET_PROPERTY:OPTIONS_CALL_DEPTH_LIMIT>")
  set(limit "$<IF:$<BOOL:${property}>,${property},${default}>")
  set(${out} "$<$<BOOL:${limit}>:OPTIONS_CALL_DEPTH_LIMIT=${limit}>" PARENT_SCOPE)
endfunction()

# GNU ld points the debug ranges of every discarded copy of an inline
# function at the kept copy, and the trace then names no file and line for
# such a frame; lld leaves them empty. Tells a debug GCC build that links
# with another linker how to choose lld, without choosing it.
function(options_suggest_lld)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  if("${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_DEBUG}" MATCHES "-fuse-ld=lld")
    return()
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld OPTIONS_LLD_AVAILABLE)
  if(OPTIONS_LLD_AVAILABLE)
    message(STATUS "options: call traces of inline functions name their lines reliably "
      "when linked with lld (-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)")
  endif()
endfunction()
