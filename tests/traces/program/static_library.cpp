// Code of the user's own in a static library that knows nothing of the
// harness, built without its instrumentation: a throw two calls deep.
#include "static_library.hpp"

#include <stdexcept>

namespace staticlib {

namespace {
[[gnu::noinline]] void inner(int depth) {
  if (depth > 0) throw std::runtime_error("thrown in a static library");
}
}  // namespace

// Not a tail call, so that its frame stays on the stack in optimised builds.
volatile int calls = 0;

void outer(int depth) {
  inner(depth);
  calls = calls + 1;
}

}  // namespace staticlib
