/*
 * Keeps a set of texts in insertion order with hashed lookup. The bytes lie in large blocks,
 * `texts_` and `hashes_` run in parallel, and a slot holds a text's position plus one, or 0 when
 * free. `insert` grows the slots first, then probes, then stores, which keeps them at most half
 * full.
 */
#include "harness/text_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace unittest {

namespace {

constexpr std::size_t blockSize = std::size_t{64} * 1024;

/// A hash of `text` read eight bytes at a time: filters and test names are
/// short, and each of them is hashed once.
std::size_t hashOf(std::string_view text) noexcept {
  // The length goes into the start value, because zero bytes at the end leave the tail unchanged:
  // "a" and "a" plus a zero byte both give 0x61.
  std::uint64_t hash = 0x9E3779B97F4A7C15U ^ text.size();
  const char* next = text.data();
  std::size_t left = text.size();
  for (; left >= 8; next += 8, left -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, next, 8);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9U;
    hash ^= hash >> 31;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < left; ++i) {
    tail |= std::uint64_t{static_cast<unsigned char>(next[i])} << (8 * i);
  }
  hash = (hash ^ tail) * 0x94D049BB133111EBU;
  // `slotOf` uses just the low bits, so the high ones are folded down into them.
  hash ^= hash >> 32;
  hash *= 0xBF58476D1CE4E5B9U;
  return hash ^ (hash >> 29);
}

}  // namespace

// Inserts anew rather than copying the views, which would point into the other table's blocks.
TextTable::TextTable(const TextTable& other) {
  reserve(other.size());
  for (const std::string_view text : other) insert(text);
}

// The views stay valid: the blocks move, not the texts in them.
TextTable::TextTable(TextTable&& other) noexcept {
  *this = std::move(other);
}

TextTable& TextTable::operator=(const TextTable& other) {
  // The copy is complete before anything here changes, so a failed allocation leaves this table as
  // it was.
  if (this != &other) *this = TextTable(other);
  return *this;
}

TextTable& TextTable::operator=(TextTable&& other) noexcept {
  if (this == &other) return *this;
  texts_ = std::move(other.texts_);
  hashes_ = std::move(other.hashes_);
  slots_ = std::move(other.slots_);
  blocks_ = std::move(other.blocks_);
  // With no room left, the emptied table starts a new block at its next text instead of writing
  // into one it gave away.
  blockRoom_ = std::exchange(other.blockRoom_, 0);
  blockEnd_ = std::exchange(other.blockEnd_, nullptr);
  other.texts_.clear();
  other.hashes_.clear();
  other.slots_.clear();
  return *this;
}

void TextTable::reserve(std::size_t count) {
  texts_.reserve(count);
  hashes_.reserve(count);
  if (2 * count > slots_.size()) grow(count);
}

bool TextTable::insert(std::string_view text) {
  if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) throw std::bad_alloc();
  // Growing moves the slots, so it must come before the probe.
  if (2 * (texts_.size() + 1) > slots_.size()) grow(texts_.size() + 1);
  const std::size_t hash = hashOf(text);
  const std::size_t slot = slotOf(text, hash);
  if (slots_[slot] != 0) return false;
  texts_.push_back(keep(text));
  hashes_.push_back(hash);
  slots_[slot] = static_cast<std::uint32_t>(texts_.size());
  return true;
}

bool TextTable::contains(std::string_view text) const noexcept {
  if (slots_.empty()) return false;
  return slots_[slotOf(text, hashOf(text))] != 0;
}

// Needs a power of two of slots, for the mask, and a free one, or the search for an absent text
// would not end. With 16 slots, a probe from 15 goes on at 0.
std::size_t TextTable::slotOf(std::string_view text, std::size_t hash) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return slot;
    if (hashes_[held - 1] == hash && texts_[held - 1] == text) return slot;
  }
}

void TextTable::grow(std::size_t count) {
  // A count of 9 gives 32 slots, a count of 3 the minimum of 16. Positions depend on the slot
  // count, so every text is placed again, by its stored hash.
  slots_.assign(std::max<std::size_t>(std::bit_ceil(2 * count), 16), 0);
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    slots_[slotOf(texts_[i], hashes_[i])] = static_cast<std::uint32_t>(i + 1);
  }
}

std::string_view TextTable::keep(std::string_view text) {
  if (text.empty()) return {};
  // The rest of the old block is given up. With 100 bytes left, a text of 200 opens a block of
  // 65536 and leaves 65336.
  if (text.size() > blockRoom_) {
    // A text longer than a block gets a block of its own.
    const std::size_t size = std::max(blockSize, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));  // NOLINT(*-avoid-c-arrays)
    blockEnd_ = blocks_.back().get();
    blockRoom_ = size;
  }
  char* const copy = blockEnd_;
  blockEnd_ = std::copy(text.begin(), text.end(), copy);
  blockRoom_ -= text.size();
  return {copy, text.size()};
}

}  // namespace unittest
