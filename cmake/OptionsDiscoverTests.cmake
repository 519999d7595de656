# options_discover_tests(<target>
#                        [TEST_PREFIX <prefix>] [TEST_SUFFIX <suffix>]
#                        [LABELS <label>...] [PROPERTIES <name> <value>...]
#                        [WORKING_DIRECTORY <dir>] [DISCOVERY_TIMEOUT <seconds>])
#
# Registers one CTest test per test of the test program <target>. After each
# build of <target>, the program lists its tests (ZUTTEST_LIST_TESTS) and the
# list becomes tests named <prefix><suite>::<test><suffix>, as the listing
# prints the name. Each runs the program with that name as its one argument
# and ZUTTEST_EXACT_FILTERS set, so that it selects exactly its test, "*" and
# "::" in the name included, and fails when no test has that name any more.
# A cross build lists and runs the program through its emulator
# (CMAKE_CROSSCOMPILING_EMULATOR).
#
# Under a multi-config generator each configuration's program has its own
# list, and `ctest -C <config>` runs that configuration's tests.
#
# Also runs as a script (cmake -P), the step after the build.

function(options_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT"
    "LABELS;PROPERTIES")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  # A multi-config generator builds one program per configuration: each
  # gets its own list, and `ctest -C <config>` reads that one.
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(tests_file "${base}_tests_$<CONFIG>.cmake")
  else()
    set(tests_file "${base}_tests.cmake")
  endif()
  # The settings travel in a file: lists and odd bytes survive no command line.
  set(settings "")
  foreach(name TEST_PREFIX TEST_SUFFIX WORKING_DIRECTORY DISCOVERY_TIMEOUT LABELS PROPERTIES)
    string(APPEND settings "set(discovery_${name} [==[${arg_${name}}]==])\n")
  endforeach()
  set(emulator "")
  if(CMAKE_CROSSCOMPILING)
    set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  endif()
  string(APPEND settings "set(discovery_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
    "set(discovery_EMULATOR [==[${emulator}]==])\n"
    "set(discovery_TESTS_FILE [==[${tests_file}]==])\n")
  file(GENERATE OUTPUT "${base}_discovery_$<CONFIG>.cmake" CONTENT "${settings}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DOPTIONS_DISCOVERY_SETTINGS=${base}_discovery_$<CONFIG>.cmake"
      -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    BYPRODUCTS "${tests_file}"
    VERBATIM)
  # Before the first build there is no list: one test that says so.
  if(multi_config)
    string(CONCAT find_list "string(CONCAT _options_tests [==[${base}_tests_]==]"
      " \"\${CTEST_CONFIGURATION_TYPE}\" .cmake)\n")
  else()
    set(find_list "set(_options_tests [==[${tests_file}]==])\n")
  endif()
  file(WRITE "${base}_include.cmake"
    "${find_list}"
    "if(EXISTS \"\${_options_tests}\")\n"
    "  include(\"\${_options_tests}\")\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# A bracket argument that holds `text` whatever it contains.
function(_options_bracket text out)
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(_options_discover_run)
  include("${OPTIONS_DISCOVERY_SETTINGS}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env ZUTTEST_LIST_TESTS=1 ${discovery_EMULATOR}
      "${discovery_EXECUTABLE}"
    WORKING_DIRECTORY "${discovery_WORKING_DIRECTORY}"
    TIMEOUT ${discovery_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${discovery_TESTS_FILE}")
    message(FATAL_ERROR "Listing the tests of ${discovery_EXECUTABLE} failed (${status}):\n"
      "${listing}${errors}")
  endif()
  set(executable "")
  foreach(word IN LISTS discovery_EMULATOR ITEMS "${discovery_EXECUTABLE}")
    _options_bracket("${word}" word)
    string(APPEND executable " ${word}")
  endforeach()
  _options_bracket("${discovery_WORKING_DIRECTORY}" directory)
  _options_bracket("${discovery_LABELS}" labels)
  set(properties "")
  foreach(item IN LISTS discovery_PROPERTIES)
    _options_bracket("${item}" item)
    string(APPEND properties " ${item}")
  endforeach()
  set(script "")
  # Line by line, not as a list: a name may hold ";" or brackets.
  while(NOT listing STREQUAL "")
    string(FIND "${listing}" "\n" end)
    if(end EQUAL -1)
      set(line "${listing}")
      set(listing "")
    else()
      string(SUBSTRING "${listing}" 0 ${end} line)
      math(EXPR rest "${end} + 1")
      string(SUBSTRING "${listing}" ${rest} -1 listing)
    endif()
    if(line STREQUAL "")
      continue()
    endif()
    _options_bracket("${discovery_TEST_PREFIX}${line}${discovery_TEST_SUFFIX}" name)
    _options_bracket("${line}" filter)
    string(APPEND script "add_test(${name}${executable} ${filter})\n"
      "set_tests_properties(${name} PROPERTIES ENVIRONMENT ZUTTEST_EXACT_FILTERS=1"
      " WORKING_DIRECTORY ${directory} SKIP_RETURN_CODE 77")
    if(NOT discovery_LABELS STREQUAL "")
      string(APPEND script " LABELS ${labels}")
    endif()
    string(APPEND script "${properties})\n")
  endwhile()
  file(WRITE "${discovery_TESTS_FILE}" "${script}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND OPTIONS_DISCOVERY_SETTINGS)
  _options_discover_run()
endif()
