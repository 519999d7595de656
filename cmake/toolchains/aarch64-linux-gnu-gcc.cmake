# aarch64 Linux with Debian's GCC cross compiler (g++-aarch64-linux-gnu).
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
set(CMAKE_C_COMPILER ${OPTIONS_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${OPTIONS_TARGET_TRIPLE}-g++)

# The cross GCC asks for lld (-fuse-ld=lld) as "aarch64-linux-gnu-ld.lld",
# which no package installs; it takes "ld.lld" from a folder given with -B.
# The folder holds that one link, so GNU ld stays the default. The flag goes
# with the compiler itself: the project's own linker flags, when it sets
# some, replace the toolchain's.
find_program(OPTIONS_HOST_LLD NAMES ld.lld)
if(OPTIONS_HOST_LLD)
  set(lld_folder ${CMAKE_BINARY_DIR}/toolchain-lld)
  file(MAKE_DIRECTORY ${lld_folder})
  file(CREATE_LINK ${OPTIONS_HOST_LLD} ${lld_folder}/ld.lld SYMBOLIC)
  set(CMAKE_CXX_COMPILER ${CMAKE_CXX_COMPILER} -B${lld_folder}/)
endif()
