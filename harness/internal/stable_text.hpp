// A text that only grows (or starts over), readable at any moment from a
// signal handler: the blocks it outgrows are kept until it is destroyed, so
// a reader that took an old block still reads valid bytes. Doubling keeps
// all blocks together under twice the text's size.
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
  /// Frees its blocks: destroy none that a stop may still read.
  ~StableText();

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
  /// The newest block; each begins with the address of the one before.
  char* blocks_ = nullptr;
};

}  // namespace unittest::detail
