// A program in layouts a user may give the runtime: with a profiler of its
// own (its own instrumentation hooks, which are the ones called, beside the
// runtime's), and loading a library that holds a second copy of the
// runtime, and unloading a module that a trace taken before passes
// through. The first argument picks the case.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/runtime.hpp"
#include "runtime/trace.hpp"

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

void* load(const char* path) {
  void* const library = dlopen(path, RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(2);
  }
  return library;
}

/// Where the unloaded module's routine lay: its offsets in the module.
struct Routine {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
};

Routine offsetsOf(void* routine) {
  Dl_info info{};
  ElfW(Sym)* symbol = nullptr;
  dladdr1(routine, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT);
  const auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr) -
                     reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  return {start, start + (symbol != nullptr ? symbol->st_size : 0)};
}

/// The trace with an offset in `routine` shown as the routine's name: the
/// offsets differ between builds, the module's name and routine do not.
std::string withOffsetsNamed(std::string trace, const Routine& routine) {
  for (std::size_t at = trace.find(" 0x"); at != std::string::npos; at = trace.find(" 0x", at)) {
    std::size_t end = at + 3;
    const std::uintptr_t offset = std::stoull(trace.substr(at + 3), &end, 16);
    end += at + 3;
    if (offset >= routine.start && offset < routine.end) {
      trace.replace(at + 1, end - at - 1, "<in goneCallBack>");
    }
    at = end;
  }
  return trace;
}

/// The trace of a raise that `routine` of `library` calls back into.
std::string traceThrough(void* library, const char* routine) {
  const auto callBack = reinterpret_cast<void (*)(void (*)())>(dlsym(library, routine));
  try {
    callBack(fail);  // @gone-call
  } catch (const runtime::Exception& e) {
    return runtime::getStackTrace(e);
  }
  return {};
}

/// A raise through a module that is unloaded before its trace is named
/// again, and another module of the same size loaded in its place, whose
/// own trace is named first: neither trace takes the other's names.
void traceThroughUnloaded() {
  void* const gone = load(LAYOUTS_GONE_LIBRARY);
  const Routine routine = offsetsOf(dlsym(gone, "goneCallBack"));
  std::string kept;
  const auto callBack = reinterpret_cast<void (*)(void (*)())>(dlsym(gone, "goneCallBack"));
  try {
    callBack(fail);  // @gone-kept-call
  } catch (const runtime::Exception& e) {
    kept = runtime::getStackTrace(e);  // named while it is loaded
    const runtime::Exception copy = e;
    dlclose(gone);
    void* const other = load(LAYOUTS_OTHER_LIBRARY);
    std::fputs(traceThrough(other, "lateCallBack").c_str(), stderr);  // @late-trace
    kept += runtime::getStackTrace(copy);
    dlclose(other);
  }
  std::fputs(withOffsetsNamed(kept, routine).c_str(), stderr);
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
  if (name == "copy-raise") callCopy("copyRaise");      // @copy-raise-call
  if (name == "copy-throw") callCopy("copyThrow");      // @copy-throw-call
  if (name == "copy-fault") callCopy("copyFault");      // @copy-fault-call
  if (name == "closed-module") traceThroughUnloaded();  // @gone-case
  return 0;
}
