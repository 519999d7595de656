// A text kept in a caller's buffer, for reports made where the heap must not
// be touched (a signal handler, a hook that runs on every call).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime {

/// Appends into a buffer of fixed size; whatever does not fit is cut off,
/// and the text then ends with "..." so that the cut shows.
/// Offers the part of `std::string`'s interface that the trace formatting uses.
class FixedText {
 public:
  constexpr FixedText(char* buffer, std::size_t capacity, std::size_t size = 0) noexcept
      : buffer_(buffer), capacity_(capacity), size_(std::min(size, capacity)) {}

  void append(std::string_view piece) noexcept {
    const std::size_t taken = std::min(piece.size(), capacity_ - size_);
    std::copy_n(piece.data(), taken, buffer_ + size_);
    size_ += taken;
    if (taken < piece.size()) markCut();
  }
  void append(std::size_t count, char c) noexcept {
    const std::size_t taken = std::min(count, capacity_ - size_);
    std::fill_n(buffer_ + size_, taken, c);
    size_ += taken;
    if (taken < count) markCut();
  }
  void clear() noexcept { size_ = 0; }
  /// Drops what was appended after the first `size` bytes.
  void truncate(std::size_t size) noexcept { size_ = std::min(size, size_); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] std::string_view view() const noexcept { return {buffer_, size_}; }

 private:
  void markCut() noexcept {
    constexpr std::string_view mark = "...";
    if (capacity_ >= mark.size())
      std::copy(mark.begin(), mark.end(), buffer_ + capacity_ - mark.size());
  }

  char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

/// Appends `value` in lower-case hexadecimal digits, without a prefix.
inline void appendHex(FixedText& text, std::uint64_t value) noexcept {
  char digits[2 * sizeof value];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  text.append(std::string_view(digits + at, sizeof digits - at));
}

}  // namespace runtime
