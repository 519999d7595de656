# OPTIONS_SANITIZE: build everything with AddressSanitizer (and its leak
# checker) and UndefinedBehaviorSanitizer, stopping at the first report.
option(OPTIONS_SANITIZE "Build with address, leak and undefined-behaviour sanitizers" OFF)
if(OPTIONS_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()
