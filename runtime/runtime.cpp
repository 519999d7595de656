#include "runtime/runtime.hpp"

#include <exception>
#include <new>
#include <string>

#include "runtime/exceptions.hpp"
#include "runtime/internal/capture/thrown.hpp"
#include "runtime/internal/hooks/start.hpp"
#include "runtime/internal/signals/fatal.hpp"
#include "runtime/trace.hpp"

namespace runtime {

namespace {

/// The terminate handler: an exception that found no handler is reported as
/// unhandled, with status 1; any other call to std::terminate aborts.
[[noreturn]] void reportTermination() noexcept {
  if (const std::exception_ptr escaped = std::current_exception()) {
    Exception record = exceptionRecord(escaped);
    // No handler at all: the stack of the throw is still there.
    try {
      if (record.trace.empty() && record.rawTrace.empty()) {
        detail::takeTerminatingTrace(record.rawTrace);
      }
    } catch (...) {  // no memory for it: the current trace is shown
    }
    reportUnhandledError(record);
    try {
      detail::tellStopHook("unhandled exception: " + record.msg + " [" + record.name + "]");
    } catch (...) {  // no memory for the line
      detail::tellStopHook("unhandled exception");
    }
    std::exit(1);
  }
  detail::tellStopHook("std::terminate was called");
  std::abort();
}

}  // namespace

void startRuntime() {
  detail::hooks::startHooks();
  std::set_new_handler(raiseOutOfMem);
  std::set_terminate(reportTermination);
  detail::installTraceTaker();
}

void setFatalStopHook(FatalStopHook hook) noexcept {
  detail::setStopHook(hook);
}

}  // namespace runtime
