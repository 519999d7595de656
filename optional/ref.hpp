// `Ref<T>`: a shared reference to one heap object, one pointer wide.
//
// The object and its reference count live in one allocation made by
// `makeRef`. Copies share the object; the last reference to go destroys it.
// `std::shared_ptr` would need a second pointer for its control block, and
// an `Option` of a reference is meant to be as small as a plain pointer.
//
// The count is a plain integer: a `Ref` and its copies belong to one thread.
//
//   auto first = options::makeRef<std::int64_t>(5);
//   auto second = first;  // the same object; first.useCount() == 2
//   *second = 6;          // *first == 6
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

namespace options {

template <class T>
class Ref;

/// Allocates a `T` built from `args`, with its count, and refers to it.
template <class T, class... Args>
constexpr Ref<T> makeRef(Args&&... args);

/// A shared, counted reference to a heap object, or null.
template <class T>
class Ref {
 public:
  using element_type = T;

  /// The null reference.
  constexpr Ref() noexcept = default;
  /// The null reference, so that `Ref<T> r = nullptr;` reads naturally.
  constexpr Ref(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)

  /// Shares `other`'s object.
  constexpr Ref(const Ref& other) noexcept : block_(other.block_) {
    if (block_ != nullptr) ++block_->count;
  }
  /// Takes over `other`'s object; `other` becomes null.
  constexpr Ref(Ref&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

  /// Copy and move assignment in one; safe for self-assignment.
  constexpr Ref& operator=(Ref other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }

  /// Gives up this reference; the last one destroys the object.
  constexpr ~Ref() {
    // The analyzer cannot tell that a copy still holds a count and takes
    // any decrement for the last one.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDelete)
    if (block_ != nullptr && --block_->count == 0) destroy(block_);
  }

  /// The object, or null.
  [[nodiscard]] constexpr T* get() const noexcept {
    return block_ != nullptr ? &block_->value : nullptr;
  }
  /// The object; the reference must not be null.
  constexpr T& operator*() const noexcept { return block_->value; }
  /// The object's members; the reference must not be null.
  constexpr T* operator->() const noexcept { return &block_->value; }
  /// True when the reference is not null.
  constexpr explicit operator bool() const noexcept { return block_ != nullptr; }
  /// How many references share the object; 0 for the null reference.
  [[nodiscard]] constexpr std::size_t useCount() const noexcept {
    return block_ != nullptr ? block_->count : 0;
  }

 private:
  /// The one allocation: the count beside the object.
  struct Block {
    template <class... Args>
    requires std::constructible_from<T, Args...>
    constexpr explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    // Aggregates: compilers without parenthesised aggregate initialisation
    // still build them from their fields this way.
    template <class... Args>
    constexpr explicit Block(Args&&... args) : value{std::forward<Args>(args)...} {}

    std::size_t count = 1;
    T value;
  };

  constexpr explicit Ref(Block* block) noexcept : block_(block) {}

  // Out of line: once it sees the delete, GCC 12 cannot tell that a copy's
  // count is still above zero and warns of a use after free in its owner.
  [[gnu::noinline]] static constexpr void destroy(Block* block) { delete block; }

  template <class U, class... Args>
  friend constexpr Ref<U> makeRef(Args&&... args);

  Block* block_ = nullptr;
};

template <class T, class... Args>
constexpr Ref<T> makeRef(Args&&... args) {
  return Ref<T>(new typename Ref<T>::Block(std::forward<Args>(args)...));
}

/// Two references are equal when they share one object (or both are null).
/// A template, so that an `==` that a user writes for their own `Ref<X>`
/// is preferred to it.
template <class T>
constexpr bool operator==(const Ref<T>& a, const Ref<T>& b) noexcept {
  return a.get() == b.get();
}

/// True for the null reference.
template <class T>
constexpr bool operator==(const Ref<T>& ref, std::nullptr_t) noexcept {
  return ref.get() == nullptr;
}

}  // namespace options
