# GoogleTest for the tests: the installed package, or, for a target that
# Debian does not package it for (a cross build), built here with the
# build's own compiler from the sources of libgtest-dev.
set(googletest_sources /usr/src/googletest)
find_package(GTest QUIET)
if(GTest_FOUND OR NOT CMAKE_CROSSCOMPILING OR NOT EXISTS ${googletest_sources}/CMakeLists.txt)
  find_package(GTest REQUIRED)
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "")
set(INSTALL_GTEST OFF CACHE BOOL "")
add_subdirectory(${googletest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Its code is not ours to keep free of warnings. (It names its targets
# GTest::gtest_main too.)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
