// The routine names that call traces show.
#pragma once

#include <string>
#include <string_view>

#include "runtime/internal/fixed_text.hpp"

namespace runtime {

/// Writes into `out`, replacing what it held, the name a trace shows for a routine, given its
/// demangled name: the qualified name without return type, parameter list and qualifiers, a lambda
/// as "{lambda}" after its enclosing function, and no ABI tags or clone suffixes. "int
/// ns::f<int>(int)" reads "ns::f<int>". Allocates nothing.
void writeRoutineName(FixedText& out, std::string_view demangled) noexcept;

/// The name a trace shows for a symbol, mangled or not; `main` shows as
/// `mainName`.
[[nodiscard]] std::string readableName(std::string_view symbol, std::string_view mainName);

}  // namespace runtime
