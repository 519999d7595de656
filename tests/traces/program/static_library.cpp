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

void outer(int depth) {
  inner(depth);
}

}  // namespace staticlib
