/*
 * Appends by copying the text into a larger linked block when it is full, then publishes the
 * address and size that view() reads.
 */
#include "harness/internal/stable_text.hpp"

#include <algorithm>
#include <cstring>

namespace unittest::detail {

StableText::~StableText() {
  while (blocks_ != nullptr) {
    char* previous = nullptr;
    // The link must be read before the block that holds it is freed.
    std::memcpy(&previous, blocks_, sizeof previous);
    delete[] blocks_;  // NOLINT(cppcoreguidelines-owning-memory)
    blocks_ = previous;
  }
}

void StableText::append(std::string_view piece) {
  if (piece.empty()) return;
  const std::size_t size = size_.load(std::memory_order_relaxed);
  char* data = data_.load(std::memory_order_relaxed);
  if (size + piece.size() > capacity_) {
    // The first 10 bytes get 64; 10 more after 60 need 70 and get 128.
    const std::size_t capacity = std::max({size + piece.size(), 2 * capacity_, std::size_t{64}});
    // The old block is kept: see the class comment.
    char* block = new char[sizeof blocks_ + capacity];  // NOLINT(cppcoreguidelines-owning-memory)
    std::memcpy(block, &blocks_, sizeof blocks_);
    blocks_ = block;
    char* grown = block + sizeof blocks_;
    if (size > 0) std::memcpy(grown, data, size);
    data = grown;
    capacity_ = capacity;
    // Stored before the size: view() loads the size first, so seeing the new size means getting
    // the new block.
    data_.store(data, std::memory_order_release);
  }
  std::memcpy(data + size, piece.data(), piece.size());
  size_.store(size + piece.size(), std::memory_order_release);
}

}  // namespace unittest::detail
