// The traces of thrown objects of any type: every throw in a program that
// links the runtime passes through its hook of the C++ runtime's throw,
// which notes the object. Its trace is taken where it was thrown when it is
// about to reach a guard that shows it (the escape probe of exceptions.hpp),
// or the process terminates for it; a throw caught elsewhere costs no
// trace. An `Exception` keeps its raw trace itself; an object of any other
// type has it kept beside it until it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <typeinfo>
#include <vector>

#include "runtime/exceptions.hpp"

namespace runtime::detail {

/// The raw trace of the object that `caught` holds; empty when none was
/// taken (a type of ours keeps its trace in itself).
[[nodiscard]] std::vector<std::uintptr_t> thrownTrace(const std::exception_ptr& caught);

/// Takes the trace of `object`, thrown as `type` and about to reach a guard,
/// if it has none yet. Without memory for it, the object goes without.
void takeEscapingTrace(void* object, const std::type_info& type) noexcept;

/// Takes the trace of the throw in progress into `record`, the record of the
/// exception for which the process terminates, when it has none.
void takeTerminatingTrace(Exception& record);

/// True when the throw hook is linked and active.
[[nodiscard]] bool throwHookActive() noexcept;

/// How many thrown objects of foreign types have their traces kept now:
/// those not yet destroyed.
[[nodiscard]] std::size_t keptTraceCount();

}  // namespace runtime::detail
