// Tags: names a test carries besides its own, for selecting groups of tests
// that no name pattern describes.
//
//   runTest("reads a large file", unittest::tagged("slow", "io"), [] { ... });
//   runTest<Database>("insert", unittest::tagged("db"), [](Database& db) { ... });
//
// `--tag=slow` runs only the tests tagged "slow" (given more than once: any
// of the tags), `--exclude-tag=slow` leaves them out; both go with the
// filters. An untagged test has no tag to select it by.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "harness/test.hpp"

namespace unittest {

template <std::size_t N>
struct Tags {
  std::array<std::string_view, N> names;
};

/// The tags of a test, as the option of `runTest`; the texts must outlive it.
template <class... Name>
requires(sizeof...(Name) > 0 && (std::is_convertible_v<const Name&, std::string_view> &&
                                 ...)) Tags<sizeof...(Name)> tagged(const Name&... names) {
  return {{std::string_view(names)...}};
}

namespace detail {
/// Makes `names` the tags of the test that begins while it lives.
class TagScope {
 public:
  explicit TagScope(std::span<const std::string_view> names) noexcept;
  ~TagScope();
  TagScope(const TagScope&) = delete;
  TagScope& operator=(const TagScope&) = delete;

 private:
  std::span<const std::string_view> outer_;
};
}  // namespace detail

template <std::size_t N, class Body>
requires requires(Body& body) {
  body();
}
void runTest(detail::TextRange name, const Tags<N>& tags, Body&& body) {
  const detail::TagScope scope(tags.names);
  runTest(name, static_cast<Body&&>(body));
}

template <class Fixture, std::size_t N, class Body>
requires requires(Body& body, Fixture& fixture) {
  body(fixture);
}
void runTest(detail::TextRange name, const Tags<N>& tags, Body&& body) {
  const detail::TagScope scope(tags.names);
  runTest<Fixture>(name, static_cast<Body&&>(body));
}

}  // namespace unittest
