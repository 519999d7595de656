// The name that call traces show for the program's `main`, which the
// program's entry sets (runtime/cmdline.hpp declares it for the program's
// side). Held at the bottom of the runtime, where every layer that writes
// a trace reads it.
#pragma once

#include <string>

namespace runtime {

/// `main` itself when empty.
extern std::string programName;

}  // namespace runtime
