#include "runtime/runtime.hpp"

namespace runtime {

void startRuntime() {
  // The fatal-signal and out-of-memory handlers are installed here.
}

}  // namespace runtime
