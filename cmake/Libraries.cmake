# Whether the harness and the runtime are built optimised in every
# configuration (harness/CMakeLists.txt says why and what it is worth). OFF
# builds them with the configuration's own flags: a debug build whose
# harness and runtime a debugger steps through line by line, at the cost of
# the figures that those comments give. Sanitized builds keep the code as
# written either way.
option(OPTIONS_OPTIMISE_LIBRARIES
  "Build the harness and the runtime optimised in every configuration" ON)
set(OPTIONS_LIBRARY_OPTIMISATION ${OPTIONS_OPTIMISE_LIBRARIES})
if(OPTIONS_SANITIZE)
  set(OPTIONS_LIBRARY_OPTIMISATION OFF)
endif()
# The level the size-built sources are compiled at. (GCC's -fno-ipa-sra
# would make a two-test program 4 KB smaller, its IPA-SRA giving each object
# its own clone of std::string's routines, but its start-up 0.8% more
# instructions: 1.128x a program of the C++ library's, goal 1.12x.)
set(OPTIONS_SIZE_LEVEL -Os)
# The level of the code that reports and names, smaller still where the
# compiler has one: Clang's -Oz makes a stripped two-test program 8 KB
# smaller than its -Os (GCC's -Oz makes the same code as its -Os).
set(OPTIONS_SMALLEST_LEVEL ${OPTIONS_SIZE_LEVEL})
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(OPTIONS_SMALLEST_LEVEL -Oz)
endif()
# The level of the few sources built for speed, which come after the
# library's size options on the command line.
set(OPTIONS_SPEED_LEVEL -O2)

# How the compiled libraries are built, static or shared (BUILD_SHARED_LIBS).
# Position-independent either way, so that a consumer's shared library can
# link the static archives. A shared one is versioned and exports only what
# cmake/exports.map lists.
function(options_library_properties target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  # Linked into one module, a static library's copies of inline routines
  # need not be dynamic symbols of the program (2.5 KB with GCC, 4.6 KB with
  # Clang of a two-test program's symbol tables).
  if(type STREQUAL "STATIC_LIBRARY")
    target_compile_options(${target} PRIVATE -fvisibility-inlines-hidden)
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
      LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map")
  endif()
endfunction()

# Forwarding headers in the build folder, one per public header, which
# include the header itself by its full path: <options/harness/test.hpp>
# everywhere and, for another project that includes this one, the short
# "harness/test.hpp" as well, without the repository's top folder (its
# tests/, bench/, ...) on that project's include path. The headers keep
# their own paths, which positions, traces and the frame chain's exclusions
# are made from.
set(OPTIONS_FORWARDING_HEADERS ${PROJECT_BINARY_DIR}/include)
file(GLOB_RECURSE _options_public_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/optional/*.hpp ${PROJECT_SOURCE_DIR}/harness/*.hpp
  ${PROJECT_SOURCE_DIR}/runtime/*.hpp)
list(FILTER _options_public_headers EXCLUDE REGEX "(^|/)internal/")
foreach(_options_header ${_options_public_headers})
  set(_options_content "#include \"${PROJECT_SOURCE_DIR}/${_options_header}\"\n")
  set(_options_spellings options/${_options_header})
  if(NOT PROJECT_IS_TOP_LEVEL)
    list(APPEND _options_spellings ${_options_header})
  endif()
  foreach(_options_spelling ${_options_spellings})
    file(CONFIGURE OUTPUT ${OPTIONS_FORWARDING_HEADERS}/${_options_spelling}
      CONTENT "${_options_content}")
  endforeach()
endforeach()

# The include folders a library gives the targets that use it (`scope`:
# PUBLIC or INTERFACE). In this repository's own build, its top folder and
# the <options/...> spelling; in another project's, the forwarding headers
# alone, as system folders, so that its stricter warnings stay on its own
# code; installed, the package's folder of each spelling.
function(options_public_includes target scope)
  if(PROJECT_IS_TOP_LEVEL)
    target_include_directories(${target} ${scope}
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<BUILD_INTERFACE:${OPTIONS_FORWARDING_HEADERS}>)
  else()
    target_include_directories(${target} SYSTEM ${scope}
      $<BUILD_INTERFACE:${OPTIONS_FORWARDING_HEADERS}>)
  endif()
  target_include_directories(${target} ${scope}
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/options>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()
