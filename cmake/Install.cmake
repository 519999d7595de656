# `cmake --install` puts the headers under <prefix>/include/options/, the
# harness and runtime libraries and a package configuration under the
# prefix, so that another project writes
#
#   find_package(options REQUIRED)
#   target_link_libraries(app PRIVATE options::optional)   # header-only
#   target_link_libraries(tests PRIVATE options::harness)  # with the runtime
#
# The same names work after add_subdirectory or FetchContent.
include(CMakePackageConfigHelpers)
# options_discover_tests(), for this build and for projects that include it.
include(${CMAKE_CURRENT_LIST_DIR}/OptionsDiscoverTests.cmake)

set_target_properties(options_optional PROPERTIES EXPORT_NAME optional)
set_target_properties(options_runtime PROPERTIES EXPORT_NAME runtime)
set_target_properties(options_harness PROPERTIES EXPORT_NAME harness)

install(TARGETS options_optional options_runtime options_harness options_frame_chain
  options_harness_main options_compat_common options_gtest options_gtest_main options_catch2
  options_catch2_main options_doctest
  EXPORT optionsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The include spellings stay "optional/options.hpp" and so on, under a folder
# of the package's own name. The runtime's and the harness's internals are
# left out: no installed header includes them.
foreach(module optional harness runtime)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${module}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/options/${module}
    FILES_MATCHING PATTERN "*.hpp"
    PATTERN internal EXCLUDE
    REGEX "/compat/[^/]+/include$" EXCLUDE)
endforeach()
# The compatibility headers keep the peers' own spellings ("gtest/gtest.h"),
# each peer's in a folder of its own that its target adds.
foreach(peer gtest catch2 doctest)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/harness/compat/${peer}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/options/compat/${peer})
endforeach()

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/options)
install(EXPORT optionsTargets NAMESPACE options:: DESTINATION ${config_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/optionsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/optionsConfig.cmake INSTALL_DESTINATION ${config_dir}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/optionsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/optionsConfig.cmake
  ${PROJECT_BINARY_DIR}/optionsConfigVersion.cmake ${CMAKE_CURRENT_LIST_DIR}/optionsUsage.cmake
  ${CMAKE_CURRENT_LIST_DIR}/FindLibDW.cmake
  ${CMAKE_CURRENT_LIST_DIR}/OptionsDiscoverTests.cmake DESTINATION ${config_dir})
# The licence, with the notice of what the runtime's archive holds of others.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
