// The layouts of `Option<T>`, chosen from `T` at compile time. Each one
// answers `full()`, holds `val`, and changes its state through two steps
// alone: `construct(args...)` on an empty value, `clear()` on any value.
//
// - Flagged, element always alive: a nothrow default-constructible type that
//   is not trivially copyable (a string, a user type). An empty value holds a
//   default `T`.
// - Flagged, trivially copyable: a union, so that an empty value leaves the
//   value's bytes unset and copies stay plain byte copies.
// - Flagged, element alive only when full: any other type (no default
//   constructor, or one that may throw). Copies and moves are written out,
//   and exist exactly when the element's do.
// - Pointer-only, for pointer-like types: the null value means empty.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace options {

template <class T>
struct PointerLike;

namespace detail {

/// Whether an empty value holds a default `T` rather than no `T` at all.
template <class T>
concept HoldsDefaultWhenEmpty =
    std::is_nothrow_default_constructible_v<T> && std::is_nothrow_destructible_v<T>;

enum class Layout { alwaysAlive, trivial, aliveWhenFull, pointer };

template <class T>
constexpr Layout layoutOf() {
  if constexpr (PointerLike<T>::value) {
    return Layout::pointer;
  } else if constexpr (std::is_trivially_copyable_v<T>) {
    return Layout::trivial;
  } else if constexpr (HoldsDefaultWhenEmpty<T>) {
    return Layout::alwaysAlive;
  } else {
    return Layout::aliveWhenFull;
  }
}

template <class T, Layout = layoutOf<T>()>
struct Storage;

/// The value, then whether it is there; the value a default `T` while empty.
template <class T>
struct Storage<T, Layout::alwaysAlive> {
  constexpr Storage() = default;
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args)
      : val(std::forward<Args>(args)...), has(1) {}

  [[nodiscard]] constexpr bool full() const noexcept { return has != 0; }

  template <class... Args>
  constexpr void construct(Args&&... args) {
    std::destroy_at(std::addressof(val));
    try {
      std::construct_at(std::addressof(val), std::forward<Args>(args)...);
    } catch (...) {
      // Empty again, with the default value the layout promises.
      std::construct_at(std::addressof(val));
      throw;
    }
    has = 1;
  }
  constexpr void clear() noexcept {
    if (has == 0) return;
    std::destroy_at(std::addressof(val));
    std::construct_at(std::addressof(val));
    has = 0;
  }

  T val{};
  // 1 when full, 0 when empty: one byte, as a `bool` would be. With a `bool`
  // GCC 12 keeps the result of a chain (`map`, `filter`, `flatMap`) in
  // memory and merges its paths; with a byte it compiles the chain to the
  // branches a hand-written version has.
  unsigned char has = 0;
};

/// A trivially copyable element in a union, so that a copy of an empty value
/// copies bytes and reads no unset value.
template <class T>
struct Storage<T, Layout::trivial> {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): empty stores no value
  constexpr Storage() noexcept {
    // GCC folds a call of `none()` into a constant, whose unset value it
    // stores as zeros; a test that it cannot fold at run time stops that.
    if (std::is_constant_evaluated()) has = 0;
  }
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args)
      : val(std::forward<Args>(args)...), has(1) {}

  [[nodiscard]] constexpr bool full() const noexcept { return has != 0; }

  template <class... Args>
  constexpr void construct(Args&&... args) {
    std::construct_at(std::addressof(val), std::forward<Args>(args)...);
    has = 1;
  }
  constexpr void clear() noexcept { has = 0; }

  union {
    T val;
  };
  unsigned char has = 0;  // a byte, for the reason above
};

/// The element's lifetime by hand. Its copies and moves exist exactly when
/// the element's do.
template <class T>
struct Storage<T, Layout::aliveWhenFull> {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): empty stores no value
  constexpr Storage() noexcept {}
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args)
      : val(std::forward<Args>(args)...), has(1) {}

  constexpr Storage(const Storage& other) noexcept(
      std::is_nothrow_copy_constructible_v<T>) requires std::is_copy_constructible_v<T> {
    if (other.full()) construct(other.val);
  }
  constexpr Storage(Storage&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>) requires std::is_move_constructible_v<T> {
    if (other.full()) construct(std::move(other.val));
  }
  constexpr Storage& operator=(const Storage& other) noexcept(
      std::is_nothrow_copy_constructible_v<T>&& std::is_nothrow_copy_assignable_v<
          T>) requires(std::is_copy_constructible_v<T>&& std::is_copy_assignable_v<T>) {
    assign(other.full(), other.val);
    return *this;
  }
  constexpr Storage& operator=(Storage&& other) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_assignable_v<
          T>) requires(std::is_move_constructible_v<T>&& std::is_move_assignable_v<T>) {
    assign(other.full(), std::move(other.val));
    return *this;
  }
  constexpr ~Storage() { clear(); }

  [[nodiscard]] constexpr bool full() const noexcept { return has != 0; }

  template <class... Args>
  constexpr void construct(Args&&... args) {
    std::construct_at(std::addressof(val), std::forward<Args>(args)...);
    has = 1;
  }
  constexpr void clear() noexcept {
    if (has == 0) return;
    std::destroy_at(std::addressof(val));
    has = 0;
  }

  union {
    T val;
  };
  unsigned char has = 0;

 private:
  template <class V>
  constexpr void assign(bool otherFull, V&& other) {
    if (full() && otherFull) {
      val = std::forward<V>(other);
    } else if (otherFull) {
      construct(std::forward<V>(other));
    } else {
      clear();
    }
  }
};

/// The pointer alone: the null value means empty.
template <class T>
struct Storage<T, Layout::pointer> {
  constexpr Storage() = default;
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args) : val(std::forward<Args>(args)...) {}

  [[nodiscard]] constexpr bool full() const noexcept { return !PointerLike<T>::isNull(val); }

  template <class... Args>
  constexpr void construct(Args&&... args) {
    val = T(std::forward<Args>(args)...);
  }
  constexpr void clear() noexcept { val = T{}; }

  T val{};
};

}  // namespace detail
}  // namespace options
