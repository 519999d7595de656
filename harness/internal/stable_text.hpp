// A text that only grows (or starts over), readable at any moment from a
// signal handler: the blocks it outgrows are kept, never freed, so a reader
// that took the old block still reads valid bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace unittest::detail {

class StableText {
 public:
  StableText() = default;
  StableText(const StableText&) = delete;
  StableText& operator=(const StableText&) = delete;
  ~StableText() = default;  // its blocks stay: a handler may still read them

  void append(std::string_view piece);
  void assign(std::string_view text) {
    clear();
    append(text);
  }
  /// Starts over in the same block.
  void clear() noexcept { size_.store(0, std::memory_order_release); }

  /// What was appended; async-signal-safe.
  [[nodiscard]] std::string_view view() const noexcept {
    const std::size_t size = size_.load(std::memory_order_acquire);
    return {data_.load(std::memory_order_acquire), size};
  }

 private:
  std::atomic<char*> data_{nullptr};
  std::atomic<std::size_t> size_{0};
  std::size_t capacity_ = 0;
};

}  // namespace unittest::detail
