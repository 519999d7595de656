# options_discover_tests(<target>
#                        [TEST_PREFIX <prefix>] [TEST_SUFFIX <suffix>]
#                        [LABELS <label>...] [PROPERTIES <name> <value>...]
#                        [WORKING_DIRECTORY <dir>] [DISCOVERY_TIMEOUT <seconds>]
#                        [DISCOVERY_MODE POST_BUILD|PRE_TEST])
#
# Registers one CTest test per test of the test program <target>. After each
# build of <target> (POST_BUILD, the default), or when ctest runs and finds
# the program newer than its list (PRE_TEST: for cross builds and programs
# too slow to list at every build), the program lists its tests (ZUTTEST_LIST_TESTS) and the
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
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;DISCOVERY_MODE"
    "LABELS;PROPERTIES")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_DISCOVERY_MODE)
    set(arg_DISCOVERY_MODE POST_BUILD)
  endif()
  if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "options_discover_tests: DISCOVERY_MODE is POST_BUILD or PRE_TEST, "
      "not ${arg_DISCOVERY_MODE}")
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
  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" "-DOPTIONS_DISCOVERY_SETTINGS=${base}_discovery_$<CONFIG>.cmake"
        -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      BYPRODUCTS "${tests_file}"
      VERBATIM)
  endif()
  # Before the first build there is no list: one test that says so.
  if(multi_config)
    string(CONCAT find_list "string(CONCAT _options_tests [==[${base}_tests_]==]"
      " \"\${CTEST_CONFIGURATION_TYPE}\" .cmake)\n"
      "string(CONCAT _options_settings [==[${base}_discovery_]==]"
      " \"\${CTEST_CONFIGURATION_TYPE}\" .cmake)\n")
  else()
    string(CONCAT find_list "set(_options_tests [==[${tests_file}]==])\n"
      "set(_options_settings [==[${base}_discovery_${CMAKE_BUILD_TYPE}.cmake]==])\n")
  endif()
  set(list_at_test_time "")
  if(arg_DISCOVERY_MODE STREQUAL "PRE_TEST")
    # Listed here, when ctest reads the tests, if the program is newer.
    string(CONCAT list_at_test_time
      "if(EXISTS \"\${_options_settings}\")\n"
      "  include(\"\${_options_settings}\")\n"
      "  if(EXISTS \"\${discovery_EXECUTABLE}\" AND (NOT EXISTS \"\${_options_tests}\" OR\n"
      "     \"\${discovery_EXECUTABLE}\" IS_NEWER_THAN \"\${_options_tests}\"))\n"
      "    include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])\n"
      "    set(OPTIONS_DISCOVERY_SETTINGS \"\${_options_settings}\")\n"
      "    _options_discover_run()\n"
      "  endif()\n"
      "endif()\n")
  endif()
  file(WRITE "${base}_include.cmake"
    "${find_list}"
    "${list_at_test_time}"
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
  # Set here, not through `cmake -E env`: under ctest (PRE_TEST) there is
  # no cmake to call.
  set(ENV{ZUTTEST_LIST_TESTS} 1)
  execute_process(
    COMMAND ${discovery_EMULATOR} "${discovery_EXECUTABLE}"
    WORKING_DIRECTORY "${discovery_WORKING_DIRECTORY}"
    TIMEOUT ${discovery_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  unset(ENV{ZUTTEST_LIST_TESTS})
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
  # A name may hold ";" and brackets, which a CMake list would split or
  # join: they stand in for bytes the listing never prints (it writes bytes
  # below 0x20 as \xHH) while the listing is cut into lines, in one pass.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" listing "${listing}")
  string(REPLACE "[" "${open}" listing "${listing}")
  string(REPLACE "]" "${close}" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # Each append copies the whole text: the script goes to the file a few
  # hundred tests at a time, so that the copies stay short.
  file(WRITE "${discovery_TESTS_FILE}.new" "")
  set(pending 0)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "${semicolon}" ";" line "${line}")
    string(REPLACE "${open}" "[" line "${line}")
    string(REPLACE "${close}" "]" line "${line}")
    _options_bracket("${discovery_TEST_PREFIX}${line}${discovery_TEST_SUFFIX}" name)
    _options_bracket("${line}" filter)
    string(APPEND script "add_test(${name}${executable} ${filter})\n"
      "set_tests_properties(${name} PROPERTIES ENVIRONMENT ZUTTEST_EXACT_FILTERS=1"
      " WORKING_DIRECTORY ${directory} SKIP_RETURN_CODE 77")
    if(NOT discovery_LABELS STREQUAL "")
      string(APPEND script " LABELS ${labels}")
    endif()
    string(APPEND script "${properties})\n")
    math(EXPR pending "${pending} + 1")
    if(pending EQUAL 256)
      file(APPEND "${discovery_TESTS_FILE}.new" "${script}")
      set(script "")
      set(pending 0)
    endif()
  endforeach()
  file(APPEND "${discovery_TESTS_FILE}.new" "${script}")
  file(RENAME "${discovery_TESTS_FILE}.new" "${discovery_TESTS_FILE}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND OPTIONS_DISCOVERY_SETTINGS)
  _options_discover_run()
endif()
