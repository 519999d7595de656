// A set of texts in the order they were added, looked up by hash.
//
// Built for the command line's filters, of which there may be thousands:
// adding a text copies it into a shared block and stores its view and hash
// in flat arrays, so neither adding nor looking up allocates per text, and
// the texts come back in the order they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace unittest {

class TextTable {
 public:
  TextTable() = default;
  TextTable(const TextTable& other);
  TextTable(TextTable&& other) noexcept;
  TextTable& operator=(const TextTable& other);
  TextTable& operator=(TextTable&& other) noexcept;
  ~TextTable() = default;

  /// Makes room for `count` texts.
  void reserve(std::size_t count);
  /// Adds `text`; false when it is there already.
  bool insert(std::string_view text);
  [[nodiscard]] bool contains(std::string_view text) const noexcept;

  [[nodiscard]] bool empty() const noexcept { return texts_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return texts_.size(); }
  /// The texts, in the order they were added.
  [[nodiscard]] std::vector<std::string_view>::const_iterator begin() const noexcept {
    return texts_.begin();
  }
  [[nodiscard]] std::vector<std::string_view>::const_iterator end() const noexcept {
    return texts_.end();
  }

 private:
  /// The slot that holds `text`, or the empty slot where it would go.
  [[nodiscard]] std::size_t slotOf(std::string_view text, std::size_t hash) const noexcept;
  /// Doubles the slots, or makes the first ones, for `count` texts.
  void grow(std::size_t count);
  /// Where the copy of `text` stays for the table's life.
  std::string_view keep(std::string_view text);

  std::vector<std::string_view> texts_;
  std::vector<std::size_t> hashes_;  ///< of texts_, one each
  /// Open addressing, a power of two in size, at most half full: the index
  /// of a text plus one, or 0 for an empty slot.
  std::vector<std::uint32_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // NOLINT(*-avoid-c-arrays): raw storage
  std::size_t blockRoom_ = 0;                    ///< bytes left in the last block
  char* blockEnd_ = nullptr;                     ///< where its free bytes begin
};

}  // namespace unittest
