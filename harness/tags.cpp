/*
 * Swaps in a scope's tags and restores the previous ones at its end, so scopes nest.
 */
#include "harness/tags.hpp"

#include "harness/run_selection.hpp"

namespace unittest::detail {

TagScope::TagScope(std::span<const std::string_view> names) noexcept : outer_(beginningTestTags()) {
  beginningTestTags() = names;
}

TagScope::~TagScope() {
  beginningTestTags() = outer_;
}

}  // namespace unittest::detail
