#include "harness/tags.hpp"

namespace unittest::detail {

namespace {
thread_local std::span<const std::string_view> beginningTags;
}  // namespace

TagScope::TagScope(std::span<const std::string_view> names) noexcept : outer_(beginningTags) {
  beginningTags = names;
}

TagScope::~TagScope() {
  beginningTags = outer_;
}

std::span<const std::string_view> beginningTestTags() noexcept {
  return beginningTags;
}

}  // namespace unittest::detail
