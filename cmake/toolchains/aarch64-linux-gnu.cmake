# What the aarch64 Linux toolchains share: the target, where its libraries
# are found, and the emulator that runs the target's programs on another
# machine (ctest, test discovery and the test scripts run them through it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OPTIONS_TARGET_TRIPLE aarch64-linux-gnu)

# Libraries and headers come from the cross packages' sysroot, which the
# compilers search themselves, and from Debian's multiarch folders of the
# target (/usr/lib/aarch64-linux-gnu, the packages "name:arm64"), which
# CMake searches for the target's architecture; programs from the host.
set(OPTIONS_TARGET_SYSROOT /usr/${OPTIONS_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${OPTIONS_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
foreach(kind LIBRARY INCLUDE PACKAGE)
  set(CMAKE_FIND_ROOT_PATH_MODE_${kind} BOTH)
endforeach()

# On an aarch64 machine the programs run as they are.
cmake_host_system_information(RESULT host_processor QUERY OS_PLATFORM)
if(NOT host_processor MATCHES "^(aarch64|arm64)$")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-aarch64.sh)
endif()
