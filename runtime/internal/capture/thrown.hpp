// The traces of thrown objects of any type: every throw in a program that
// links the runtime passes through its hook of the C++ runtime's throw
// (hooks/throw.cpp), which notes the object here. Its trace is taken where it was thrown when it is
// about to reach a guard that shows it (the escape probe of exceptions.hpp),
// or the process terminates for it; a throw caught elsewhere costs no
// trace. An `Exception` keeps its raw trace itself; an object of any other
// type has it kept beside it until it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <typeinfo>
#include <vector>

namespace runtime::detail {

/// How an object of the runtime's own exception type keeps its trace: in
/// itself, `untaken` pointing at the raw trace while it has none.
struct OwnTrace {
  bool ours = false;
  std::vector<std::uintptr_t>* untaken = nullptr;
};
/// Tells, for a thrown object, whether it is of the runtime's own exception
/// type, which the layer that defines that type installs at the process's
/// start (before it, every object is kept as a foreign one).
using OwnTraceOf = OwnTrace (*)(void* object, const std::type_info& type) noexcept;
void setOwnTraceOf(OwnTraceOf ownTraceOf) noexcept;

using Destroy = void (*)(void*);

/// Notes a throw of `object`, of `type`, which `destroy` destroys; returns
/// the destructor to throw it with, which forgets its kept trace too.
/// Where the escape probe works, a trace is taken only when a guard is to
/// receive the object; elsewhere at once. Without memory for it, the object
/// goes without.
[[nodiscard]] Destroy noteThrow(void* object, const std::type_info& type, Destroy destroy) noexcept;

/// The raw trace of the object that `caught` holds; empty when none was
/// taken (a type of ours keeps its trace in itself).
[[nodiscard]] std::vector<std::uintptr_t> thrownTrace(const std::exception_ptr& caught);

/// Takes the trace of `object`, thrown as `type` and about to reach a guard,
/// if it has none yet. Without memory for it, the object goes without.
void takeEscapingTrace(void* object, const std::type_info& type) noexcept;

/// Takes the trace of the throw in progress into `raw`: that of the
/// exception for which the process terminates.
void takeTerminatingTrace(std::vector<std::uintptr_t>& raw);

/// The first addresses of the routines of the C++ runtime that a throw
/// passes through, the throw hook's included: those a trace of the throw
/// leaves out.
[[nodiscard]] std::span<const std::uintptr_t> throwRoutines();

/// How many thrown objects of foreign types have their traces kept now:
/// those not yet destroyed.
[[nodiscard]] std::size_t keptTraceCount();

}  // namespace runtime::detail
