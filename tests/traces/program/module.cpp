// Loaded with dlopen: its routines are found by name.
#include <stdexcept>

extern "C" void moduleThrow(int depth);
extern "C" void moduleFault(int depth);

namespace {

void descend(int depth, bool fault) {
  if (depth > 0) {
    descend(depth - 1, fault);
    return;
  }
  if (fault) *static_cast<volatile int*>(nullptr) = depth;
  throw std::runtime_error("thrown in a module");
}

}  // namespace

extern "C" void moduleThrow(int depth) {
  descend(depth, false);
}
extern "C" void moduleFault(int depth) {
  descend(depth, true);
}
