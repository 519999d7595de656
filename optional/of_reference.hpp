// `Option<T&>`: a reference to a `T` that may be missing, one pointer wide.
// Assigning an object or another `Option<T&>` rebinds it, as `std::optional`
// of a reference does; it never assigns through to the object referred to.
// Comparisons compare the objects referred to.
//
// Included by optional/options.hpp; include that instead.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

#include "optional/options.hpp"

namespace options {

template <class T>
class Option<T&> {
 public:
  using value_type = T;
  using iterator = T*;

  constexpr Option() noexcept = default;
  constexpr Option(std::nullopt_t) noexcept {}  // NOLINT(google-explicit-constructor)
  /// Refers to `object`.
  constexpr Option(T& object) noexcept  // NOLINT(google-explicit-constructor)
      : object_(std::addressof(object)) {}
  constexpr explicit Option(std::in_place_t, T& object) noexcept : Option(object) {}
  /// A temporary would be gone before the reference is used.
  Option(const T&& object) = delete;
  /// Refers to what `other` refers to, as a reference to a base or a
  /// more `const` type.
  template <class U>
  requires(!std::same_as<U, T>) &&
      std::convertible_to<U*, T*> constexpr Option(
          const Option<U&>& other) noexcept  // NOLINT(google-explicit-constructor)
      : object_(other.isSome() ? std::addressof(*other) : nullptr) {}

  constexpr Option& operator=(std::nullopt_t) noexcept {
    object_ = nullptr;
    return *this;
  }
  constexpr void reset() noexcept { object_ = nullptr; }
  /// Refers to `object` from now on.
  constexpr T& emplace(T& object) noexcept {
    object_ = std::addressof(object);
    return object;
  }
  constexpr void swap(Option& other) noexcept { std::swap(object_, other.object_); }
  friend constexpr void swap(Option& a, Option& b) noexcept { a.swap(b); }

  [[nodiscard]] constexpr bool isSome() const noexcept { return object_ != nullptr; }
  [[nodiscard]] constexpr bool isNone() const noexcept { return object_ == nullptr; }
  [[nodiscard]] constexpr bool has_value() const noexcept { return isSome(); }
  constexpr explicit operator bool() const noexcept { return isSome(); }

  /// The object referred to; `UnpackDefect` when there is none.
  [[nodiscard]] constexpr T& get() const {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return *object_;
  }
  [[nodiscard]] constexpr T& value() const {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return *object_;
  }
  /// A copy of the object referred to, or of `fallback`.
  template <class U>
  requires std::convertible_to<U&&, std::remove_cv_t<T>>
  [[nodiscard]] constexpr std::remove_cv_t<T> value_or(U&& fallback) const {
    if (isSome()) return *object_;
    return static_cast<std::remove_cv_t<T>>(std::forward<U>(fallback));
  }
  [[nodiscard]] constexpr T& unsafeGet() const {
    detail::assertion(isSome(), "self.isSome");
    return *object_;
  }
  /// Unchecked, as `std::optional`'s: a debug build asserts.
  constexpr T& operator*() const {
    checkFull();
    return *object_;
  }
  constexpr T* operator->() const {
    checkFull();
    return object_;
  }

  constexpr iterator begin() const noexcept { return object_; }
  constexpr iterator end() const noexcept { return object_ + (isSome() ? 1 : 0); }

  template <class F>
  requires std::invocable<F, T&>
  constexpr auto map(F&& f) const {
    using Result = std::invoke_result_t<F, T&>;
    if constexpr (std::is_void_v<Result>) {
      if (isSome()) std::invoke(std::forward<F>(f), *object_);
    } else {
      using Element = std::remove_cvref_t<Result>;
      if (isSome()) return some<Element>(std::invoke(std::forward<F>(f), *object_));
      return Option<Element>{};
    }
  }
  template <class F>
  constexpr auto transform(F&& f) const {
    using Element = detail::TransformedElement<std::invoke_result_t<F, T&>>;
    if (isSome()) return Option<Element>(std::in_place, std::invoke(std::forward<F>(f), *object_));
    return Option<Element>{};
  }
  template <class F>
  requires detail::ReturnsOption<F, T&>
  constexpr auto and_then(F&& f) const {
    using Result = std::remove_cvref_t<std::invoke_result_t<F, T&>>;
    if (isSome()) return Result(std::invoke(std::forward<F>(f), *object_));
    return Result{};
  }
  template <class F>
  requires detail::ReturnsOption<F, T&>
  constexpr auto flatMap(F&& f) const { return and_then(std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsSame<F, Option>
  constexpr Option or_else(F&& f) const {
    if (isSome()) return *this;
    return std::invoke(std::forward<F>(f));
  }
  template <class F>
  requires std::predicate<F, T&>
  constexpr Option filter(F&& keep) const {
    if (isSome() && !std::invoke(std::forward<F>(keep), *object_)) return Option{};
    return *this;
  }

  /// Both empty, or both refer to equal objects.
  friend constexpr bool operator==(const Option& a,
                                   const Option& b) requires detail::EqualityComparable<T> {
    if (a.isSome() && b.isSome()) return static_cast<bool>(*a.object_ == *b.object_);
    return a.isNone() && b.isNone();
  }

 private:
  constexpr void checkFull() const {
#if !defined(NDEBUG)
    detail::assertion(isSome(), "self.isSome");
#endif
  }

  T* object_ = nullptr;
};

}  // namespace options

/// Its iterators point at the object referred to, which outlives the
/// `Option`: a borrowed range, as C++26's `std::optional<T&>` is.
template <class T>
inline constexpr bool std::ranges::enable_borrowed_range<options::Option<T&>> = true;
