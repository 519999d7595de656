// The cases of the trace matrix, one test each: a raise of the library, a
// foreign exception, a signal, each also in a shared library and in a
// module loaded at run time; raises whose callers move their stack pointer
// after their entry; calls into no code (a null function pointer, a module
// closed); a throw through the C library's qsort; a fault in a coroutine;
// a throw in a static library built without the instrumentation.
#include <alloca.h>
#include <dlfcn.h>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "harness/unittest.hpp"
#include "optional/options.hpp"
#include "shared.hpp"
#include "static_library.hpp"

namespace {

options::Option<std::int64_t> lookup(int key) {
  if (key > 2) return options::some<std::int64_t>(key);
  return options::none<std::int64_t>();
}

std::int64_t unpack(int key) {
  return lookup(key).get();
}

// Callers that move their stack pointer after their entry: one that passes
// arguments on the stack, one that takes a block with alloca.
std::int64_t manyArguments(int a, int b, int c, int d, int e, int f, int g, int h) {
  return unpack(a + b + c + d + e + f + g + h - 35);
}

std::int64_t withAlloca(std::size_t size) {
  auto* block = static_cast<volatile char*>(alloca(size));
  block[size - 1] = 1;
  return unpack(block[size - 1]);
}

void throwForeign(int depth) {
  if (depth > 0) {
    throwForeign(depth - 1);
    return;
  }
  throw std::runtime_error("not ours");
}

void writeNull(int depth) {
  if (depth > 0) {
    writeNull(depth - 1);
    return;
  }
  *static_cast<volatile int*>(nullptr) = depth;
}

void callModule(const char* routine) {
  void* module = dlopen("./traces_module.so", RTLD_NOW);
  if (module == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return;
  }
  auto* entry = reinterpret_cast<void (*)(int)>(dlsym(module, routine));
  entry(2);
}

void (*volatile nowhere)() = nullptr;

void callNowhere(int depth) {
  if (depth > 0) {
    callNowhere(depth - 1);
    return;
  }
  nowhere();
}

void callClosedModule() {
  void* module = dlopen("./traces_module.so", RTLD_NOW);
  if (module == nullptr) return;
  auto* entry = reinterpret_cast<void (*)(int)>(dlsym(module, "moduleFault"));
  dlclose(module);
  entry(0);
}

int throwingCompare(const void* left, const void* right) {
  if (*static_cast<const int*>(left) == 3 || *static_cast<const int*>(right) == 3) {
    throw std::runtime_error("compared 3");
  }
  return *static_cast<const int*>(left) - *static_cast<const int*>(right);
}

void sortThrowing() {
  int values[] = {5, 4, 3, 2, 1};
  std::qsort(values, 5, sizeof values[0], throwingCompare);
}

// A coroutine that runs at once and ends: its body is a routine of its own.
struct Task {
  struct promise_type {
    Task get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

Task faultInCoroutine(int depth) {
  writeNull(depth);
  co_return;
}

}  // namespace

int main(int argc, char* argv[]) {
  return unittest::runProgram(argc, argv, [] {
    unittest::runSuite("traces", [] {
      unittest::runTest("raise", [] { (void)unpack(1); });
      unittest::runTest("foreign", [] { throwForeign(2); });
      unittest::runTest("signal", [] { writeNull(2); });
      unittest::runTest("shared-raise", [] { shared::raise(2); });
      unittest::runTest("shared-signal", [] { shared::fault(2); });
      unittest::runTest("module-throw", [] { callModule("moduleThrow"); });
      unittest::runTest("module-signal", [] { callModule("moduleFault"); });
      unittest::runTest("stack-arguments", [] { (void)manyArguments(1, 2, 3, 4, 5, 6, 7, 8); });
      unittest::runTest("alloca", [] { (void)withAlloca(64); });
      unittest::runTest("static-library", [] { staticlib::outer(1); });
      unittest::runTest("null-function", [] { callNowhere(1); });
      unittest::runTest("closed-module", [] { callClosedModule(); });
      unittest::runTest("qsort", [] { sortThrowing(); });
      unittest::runTest("coroutine", [] { (void)faultInCoroutine(1); });
    });
  });
}
