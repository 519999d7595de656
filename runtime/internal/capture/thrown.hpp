// The traces of thrown objects of any type: every throw in a program that
// links the runtime passes through its hook of the C++ runtime's throw, which
// captures where it happened. An `Exception` keeps its raw trace itself; an
// object of any other type has it kept beside it until it is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace runtime::detail {

/// The raw trace of the object that `caught` holds; empty when none was
/// taken (a type of ours keeps its trace in itself).
[[nodiscard]] std::vector<std::uintptr_t> thrownTrace(const std::exception_ptr& caught);

/// True when the throw hook is linked and active.
[[nodiscard]] bool throwHookActive() noexcept;

/// How many thrown objects of foreign types have their traces kept now:
/// those not yet destroyed.
[[nodiscard]] std::size_t keptTraceCount();

}  // namespace runtime::detail
