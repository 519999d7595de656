// Test selection by the command-line filters.
//
// A filter is "suite pattern::test pattern" or a test pattern alone. In a
// pattern only the first "*" is a wildcard; everything is compared byte
// for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "harness/text_table.hpp"

namespace unittest {

namespace detail {
/// The one matching rule of a pattern cut at its first "*" (`star`) into
/// `prefix` and `suffix`: without a "*", equality, the empty pattern
/// matching every name; with one, the name begins with the prefix, ends
/// with the suffix, and is long enough that the two do not overlap.
[[nodiscard]] constexpr bool matchesCut(std::string_view name, std::string_view prefix,
                                        std::string_view suffix, bool star) noexcept {
  if (!star) return prefix.empty() || name == prefix;
  return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

/// A filter cut at its first "::"; without one, all of it is the test pattern.
struct CutFilter {
  std::string_view suite;
  std::string_view test;
  bool cut = false;
};
[[nodiscard]] constexpr CutFilter cutFilter(std::string_view filter) noexcept {
  const std::size_t cut = filter.find("::");
  if (cut == std::string_view::npos) return {{}, filter, false};
  return {filter.substr(0, cut), filter.substr(cut + 2), true};
}
}  // namespace detail

/// Whether `pattern` matches `name`, as `detail::matchesCut` says.
[[nodiscard]] constexpr bool glob(std::string_view name, std::string_view pattern) noexcept {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return detail::matchesCut(name, pattern, {}, false);
  return detail::matchesCut(name, pattern.substr(0, star), pattern.substr(star + 1), true);
}

/// Whether the one `filter` selects the test `testName` of `suiteName`. A
/// filter equal to the test name selects it before any cutting at "::".
[[nodiscard]] constexpr bool matchFilter(std::string_view suiteName, std::string_view testName,
                                         std::string_view filter) noexcept {
  if (filter.empty() || testName == filter) return true;
  const detail::CutFilter cut = detail::cutFilter(filter);
  return (!cut.cut || glob(suiteName, cut.suite)) && glob(testName, cut.test);
}

/// Hashes texts of any string type alike, for lookups without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

/// A set of filters, each cut at "::" and "*" once when it is added. A test
/// is selected when one filter selects it, as `matchFilter` says; filters
/// without "*" are looked up by name, only the others are tried in turn.
class FilterSet {
 public:
  FilterSet() = default;
  FilterSet(std::initializer_list<std::string> filters);
  // Implicit, so that a set of texts can be assigned as the filters.
  FilterSet(const std::unordered_set<std::string>& filters);  // NOLINT(google-explicit-constructor)

  /// Adds the filter `text`; equal filters collapse into one.
  void insert(std::string_view text);
  /// Makes room for `count` filters.
  void reserve(std::size_t count);

  [[nodiscard]] bool empty() const noexcept { return filters_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return filters_.size(); }
  [[nodiscard]] bool contains(std::string_view filter) const { return filters_.contains(filter); }
  /// The filters, in the order they were added.
  [[nodiscard]] auto begin() const noexcept { return filters_.begin(); }
  [[nodiscard]] auto end() const noexcept { return filters_.end(); }

  /// Whether one of the filters selects the test; false for no filter.
  [[nodiscard]] bool selects(std::string_view suiteName, std::string_view testName) const;

 private:
  /// A pattern cut at its first "*": equality without one, the empty
  /// pattern matching every name.
  struct Pattern {
    std::string prefix;
    std::string suffix;
    bool star = false;
    [[nodiscard]] bool matches(std::string_view name) const noexcept;
  };
  struct Starred {
    Pattern suite;
    Pattern test;
  };

  TextTable filters_;
  bool selectsAll_ = false;
  TextSet testNames_;  ///< a test of this name in any suite, from "::name"
  TextSet suites_;     ///< every test of this suite
  std::unordered_map<std::string, TextSet, TextHash, std::equal_to<>> suiteTests_;
  std::vector<Starred> starred_;  ///< filters with a "*" in a pattern
};

/// The line that a listing prints for a test, "suite::test": bytes that a
/// line cannot carry (below 0x20, and 0x7F), the backslash, and in the
/// suite name the colon, written as "\xHH". With `ZUTTEST_EXACT_FILTERS`
/// set, a filter is such a line and selects the one test it names.
[[nodiscard]] std::string listedName(std::string_view suiteName, std::string_view testName);

namespace detail {
/// Appends `byte` as "\xHH", the form that listed names and report texts
/// give a byte they cannot carry (or behind another `lead`).
void addHexByte(std::string& out, unsigned char byte, std::string_view lead = "\\x");
/// Appends `text` for a line of its own: bytes below 0x20, 0x7F, the
/// backslash and `alsoEscaped` as "\xHH".
void addLineText(std::string& out, std::string_view text, char alsoEscaped);
}  // namespace detail

}  // namespace unittest
