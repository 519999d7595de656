#include "runtime/runtime.hpp"

#include <exception>
#include <new>

#include "runtime/fatal.hpp"
#include "runtime/symbolizer.hpp"
#include "runtime/trace.hpp"

namespace runtime {

void startRuntime() {
  registerSignalHandler();
  std::set_new_handler(raiseOutOfMem);
  std::set_terminate(reportTermination);
  detail::installTraceTaker();
  // A report made later, from a signal handler perhaps, finds the debug
  // information read.
  detail::prepareSymbolizer();
}

}  // namespace runtime
