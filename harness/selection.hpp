// Test selection by the command-line filters.
//
// A filter is "suite pattern::test pattern" or a test pattern alone. In a
// pattern only the first "*" is a wildcard; everything is compared byte
// for byte.
#pragma once

#include <string_view>

namespace unittest {

/// Whether `pattern` matches `name`: the empty pattern matches everything,
/// a pattern without "*" only the equal name; otherwise the name begins
/// with the text before the first "*", ends with the text after it, and is
/// long enough that the two do not overlap.
[[nodiscard]] constexpr bool glob(std::string_view name, std::string_view pattern) noexcept {
  if (pattern.empty()) return true;
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return name == pattern;
  if (name.size() < pattern.size() - 1) return false;
  return name.starts_with(pattern.substr(0, star)) && name.ends_with(pattern.substr(star + 1));
}

/// Whether the one `filter` selects the test `testName` of `suiteName`. A
/// filter equal to the test name selects it before any cutting at "::".
[[nodiscard]] constexpr bool matchFilter(std::string_view suiteName, std::string_view testName,
                                         std::string_view filter) noexcept {
  if (filter.empty() || testName == filter) return true;
  const std::size_t cut = filter.find("::");
  if (cut == std::string_view::npos) return glob(testName, filter);
  return glob(suiteName, filter.substr(0, cut)) && glob(testName, filter.substr(cut + 2));
}

/// Whether the test runs: no filter was given, or one of them selects it.
[[nodiscard]] bool shouldRun(std::string_view suiteName, std::string_view testName);

}  // namespace unittest
