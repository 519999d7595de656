#include "runtime/runtime.hpp"

#include <exception>
#include <new>

#include "runtime/internal/capture/thrown.hpp"
#include "runtime/internal/signals/fatal.hpp"
#include "runtime/trace.hpp"

namespace runtime {

void startRuntime() {
  // Installed before the program's static initialisers already; again here
  // in case one of them changed a handler.
  registerSignalHandler();
  std::set_new_handler(raiseOutOfMem);
  std::set_terminate(reportTermination);
  detail::installTraceTaker();
  // Nothing is read for traces now: they are named when first shown. The
  // throw hook is linked through this reference.
  (void)detail::throwHookActive();
}

}  // namespace runtime
