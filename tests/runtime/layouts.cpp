// A program in layouts a user may give the runtime: with a profiler of its
// own (its own instrumentation hooks, which are the ones called, beside the
// runtime's), and loading a library that holds a second copy of the
// runtime. The first argument picks the case.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"

namespace {
long entered = 0;
}  // namespace

// The profiler: the compiler calls these around every routine of this file.
extern "C" [[gnu::no_instrument_function]] void __cyg_profile_func_enter(void* /*routine*/,
                                                                         void* /*site*/) {
  ++entered;
}
extern "C" [[gnu::no_instrument_function]] void __cyg_profile_func_exit(void* /*routine*/,
                                                                        void* /*site*/) {}

namespace {

[[gnu::noinline]] void fail() {
  runtime::raiseIndexError();  // @fail-raise
}

/// Calls `name` in the library with the runtime's second copy.
void callCopy(const char* name) {
  void* const library = dlopen(LAYOUTS_COPY_LIBRARY, RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(2);
  }
  const auto routine = reinterpret_cast<void (*)()>(dlsym(library, name));
  routine();  // @copy-call
}

}  // namespace

int main(int argc, char* argv[]) {
  runtime::cmdCount = argc;
  runtime::cmdLine = argv;
  runtime::programName = "layouts";
  runtime::startRuntime();
  const std::string_view name = argc > 1 ? argv[1] : "";
  if (name == "own-profiler") {
    std::printf("the profiler's hooks ran: %s\n", entered > 0 ? "yes" : "no");
    fail();  // @profiler-call
  }
  if (name == "copy-raise") callCopy("copyRaise");  // @copy-raise-call
  if (name == "copy-throw") callCopy("copyThrow");  // @copy-throw-call
  if (name == "copy-fault") callCopy("copyFault");  // @copy-fault-call
  return 0;
}
