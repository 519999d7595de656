// The runtime's start of every thread the program starts.
#pragma once

#include <cstdint>

namespace runtime::detail::hooks {

/// The first address of the routine that every thread started through the
/// runtime's pthread_create begins in: where a worker's trace ends.
[[nodiscard]] std::uintptr_t threadStartRoutine() noexcept;

}  // namespace runtime::detail::hooks
