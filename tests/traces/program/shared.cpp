// Code of someone else's, in a shared library that knows nothing of the
// harness: a standard library throw and a fault.
#include "shared.hpp"

#include <vector>

namespace shared {

void raise(int depth) {
  if (depth > 0) {
    raise(depth - 1);
    return;
  }
  (void)std::vector<int>{}.at(static_cast<unsigned>(depth));
}

void fault(int depth) {
  if (depth > 0) {
    fault(depth - 1);
    return;
  }
  *static_cast<volatile int*>(nullptr) = depth;
}

}  // namespace shared
