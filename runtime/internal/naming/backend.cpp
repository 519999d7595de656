#include "runtime/internal/naming/backend.hpp"

#include <algorithm>
#include <initializer_list>

namespace runtime::detail::naming {

bool isSystemLibrary(std::string_view path) {
  const auto startsWith = [&](std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return path.starts_with(prefix); });
  };
  // The vDSO and the like have a name without "/" and count as the system's.
  return startsWith({"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"}) ||
         (!path.empty() && path.find('/') == std::string_view::npos);
}

}  // namespace runtime::detail::naming
