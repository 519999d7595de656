// The runtime's hooks of the C++ runtime's throw and of its start of a
// handler.
#pragma once

namespace runtime::detail::hooks {

/// True when the throw hook is linked and finds the C++ runtime's throw.
[[nodiscard]] bool throwHookActive() noexcept;

}  // namespace runtime::detail::hooks
