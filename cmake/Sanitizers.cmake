# OPTIONS_SANITIZE: build everything with AddressSanitizer (and its leak
# checker) and UndefinedBehaviorSanitizer, stopping at the first report.
option(OPTIONS_SANITIZE "Build with address, leak and undefined-behaviour sanitizers" OFF)
if(OPTIONS_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()

# OPTIONS_FUZZ: libFuzzer's coverage instrumentation on everything (Clang),
# so that the fuzz targets (tests/fuzz) drive the libraries as they ship.
option(OPTIONS_FUZZ "Build the libFuzzer targets (Clang), with coverage on every library" OFF)
if(OPTIONS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OPTIONS_FUZZ needs Clang's libFuzzer (the fuzz preset uses clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
