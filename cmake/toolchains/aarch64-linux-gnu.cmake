# What the aarch64 Linux toolchains share: the target, the Debian multiarch
# sysroot of the cross packages, and the emulator that runs the target's
# programs on another machine (ctest, test discovery and the test scripts
# run them through it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OPTIONS_TARGET_TRIPLE aarch64-linux-gnu)

set(OPTIONS_TARGET_SYSROOT /usr/${OPTIONS_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${OPTIONS_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Package configurations also from the prefixes named (an installed copy of
# our own, say) and from the multiarch folders (/usr/lib/aarch64-linux-gnu).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# On an aarch64 machine the programs run as they are.
cmake_host_system_information(RESULT host_processor QUERY OS_PLATFORM)
if(NOT host_processor MATCHES "^(aarch64|arm64)$")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-aarch64.sh)
endif()
