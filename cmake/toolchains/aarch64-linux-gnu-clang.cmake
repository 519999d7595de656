# aarch64 Linux with Clang, which needs only the target: it takes the cross
# GCC's headers, libraries and runtime from the sysroot's packages
# (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross).
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${OPTIONS_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${OPTIONS_TARGET_TRIPLE})
