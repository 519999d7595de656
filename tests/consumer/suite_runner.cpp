// A program that links nothing of ours: it loads the library of tests that
// the build names (TEST_LIBRARY) and runs them with its own command line.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  void* library = dlopen(TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using Run = int (*)(int, char**);
  auto* run = reinterpret_cast<Run>(dlsym(library, "runLibraryTests"));
  if (run == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  return run(argc, argv);
}
