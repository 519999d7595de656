#include "runtime/runtime.hpp"

#include <exception>
#include <new>

#include "runtime/fatal.hpp"
#include "runtime/frames.hpp"
#include "runtime/symbolizer.hpp"
#include "runtime/trace.hpp"

namespace runtime {

void startRuntime() {
  registerSignalHandler();
  std::set_new_handler(raiseOutOfMem);
  std::set_terminate(reportTermination);
  detail::installTraceTaker();
  // A report made later, from a signal handler perhaps, finds the debug
  // information read. A program whose routines are not instrumented has no
  // frame here (its main would be one) and never will: nothing to read.
  if (frameCount() > 0) detail::prepareSymbolizer();
}

}  // namespace runtime
