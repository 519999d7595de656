#include "runtime/internal/hooks/closed_modules.hpp"

#include <dlfcn.h>

#include "runtime/internal/unloaded_modules.hpp"

#if defined(__GLIBC__)
// glibc's own name of dlclose, which its static library defines beside the
// public one, for a fully static program.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's name
extern "C" [[gnu::weak]] int __dlclose(void*);
#endif

namespace runtime::detail::hooks {

namespace {

using Close = int (*)(void*);

Close nextClose() noexcept {
  static const Close next = [] {
    if (void* found = dlsym(RTLD_NEXT, "dlclose")) return reinterpret_cast<Close>(found);
#if defined(__GLIBC__)
    return &__dlclose;
#else
    return static_cast<Close>(nullptr);
#endif
  }();
  return next;
}

}  // namespace

bool closeHookActive() noexcept {
  return nextClose() != nullptr;
}

}  // namespace runtime::detail::hooks

// Why it exists: a trace taken while a module was loaded may be named after
// the module is unloaded, when its addresses hold nothing or another
// module; so every dlclose records what it unloads, and naming finds it
// there. Weak, so that another wrapper linked ahead of it (a sanitizer's
// own) is the one, without a clash.
extern "C" [[gnu::weak]] int dlclose(void* handle) {
  const runtime::detail::hooks::Close next = runtime::detail::hooks::nextClose();
  // Where no real dlclose is known the module stays: an unload is the
  // loader's choice anyway.
  if (next == nullptr) return 0;
  return runtime::detail::unloads::closeRecorded(handle, next);
}
