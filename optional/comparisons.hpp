// The comparisons of `Option` beyond the `==` of two `Option`s of one
// element type, ordered as `std::optional` orders them: the empty value
// first, full values by their held values. And `std::hash`, so that an
// `Option` can be a key of the standard's sets and maps.
//
// Included by optional/options.hpp; include that instead.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

#include "optional/options.hpp"

namespace options {

namespace detail {

template <class T>
inline constexpr bool isStdOptional = false;
template <class T>
inline constexpr bool isStdOptional<std::optional<T>> = true;

/// A plain value to compare an `Option` with: neither an optional of either
/// kind nor the empty tag, which have comparisons of their own.
template <class U>
concept PlainOperand = !isOption<U> && !isStdOptional<U> && !std::same_as<U, std::nullopt_t>;

template <class A, class B>
concept LessComparable = requires(const A& a, const B& b) {
  { a < b } -> std::convertible_to<bool>;
};
template <class A, class B>
concept LessEqualComparable = requires(const A& a, const B& b) {
  { a <= b } -> std::convertible_to<bool>;
};
template <class A, class B>
concept EqualComparable = requires(const A& a, const B& b) {
  { a == b } -> std::convertible_to<bool>;
};

}  // namespace detail

// `Option` with `Option` of another element type; the same element type's
// `==` is the class's own.

template <class T, class U>
requires(!std::same_as<T, U>) && detail::EqualComparable<T, U> constexpr bool operator==(
                                     const Option<T>& a, const Option<U>& b) {
  if (a.isSome() != b.isSome()) return false;
  return a.isNone() || static_cast<bool>(*a == *b);
}

template <class T, class U>
requires detail::LessComparable<T, U>
constexpr bool operator<(const Option<T>& a, const Option<U>& b) {
  if (b.isNone()) return false;
  return a.isNone() || static_cast<bool>(*a < *b);
}
template <class T, class U>
requires detail::LessComparable<U, T>
constexpr bool operator>(const Option<T>& a, const Option<U>& b) {
  if (a.isNone()) return false;
  return b.isNone() || static_cast<bool>(*b < *a);
}
template <class T, class U>
requires detail::LessEqualComparable<T, U>
constexpr bool operator<=(const Option<T>& a, const Option<U>& b) {
  if (a.isNone()) return true;
  return b.isSome() && static_cast<bool>(*a <= *b);
}
template <class T, class U>
requires detail::LessEqualComparable<U, T>
constexpr bool operator>=(const Option<T>& a, const Option<U>& b) {
  if (b.isNone()) return true;
  return a.isSome() && static_cast<bool>(*b <= *a);
}
template <class T, std::three_way_comparable_with<T> U>
constexpr std::compare_three_way_result_t<T, U> operator<=>(const Option<T>& a,
                                                            const Option<U>& b) {
  if (a.isSome() && b.isSome()) return *a <=> *b;
  return a.isSome() <=> b.isSome();
}

// `Option` with `std::optional`, as two `Option`s: both empty, or both full
// with equal values. Each order and `!=` written out, as `std::optional`'s
// comparisons with a value would otherwise be chosen, and take an empty
// `Option` for a value that an empty `std::optional` never equals.

template <class T, class U>
requires detail::EqualComparable<T, U>
constexpr bool operator==(const Option<T>& a, const std::optional<U>& b) {
  if (a.isSome() != b.has_value()) return false;
  return a.isNone() || static_cast<bool>(*a == *b);
}
template <class T, class U>
requires detail::EqualComparable<T, U>
constexpr bool operator==(const std::optional<U>& b, const Option<T>& a) {
  return a == b;
}
template <class T, class U>
requires detail::EqualComparable<T, U>
constexpr bool operator!=(const Option<T>& a, const std::optional<U>& b) {
  return !(a == b);
}
template <class T, class U>
requires detail::EqualComparable<T, U>
constexpr bool operator!=(const std::optional<U>& b, const Option<T>& a) {
  return !(a == b);
}

// `Option` with the empty tag: `==`, and `<=>` for the rest.

template <class T>
constexpr bool operator==(const Option<T>& a, std::nullopt_t /*none*/) noexcept {
  return a.isNone();
}
template <class T>
constexpr std::strong_ordering operator<=>(const Option<T>& a, std::nullopt_t /*none*/) noexcept {
  return a.isSome() <=> false;
}

// `Option` with a value: an empty `Option` is less than every value.

template <class T, detail::PlainOperand U>
requires detail::EqualComparable<T, U>
constexpr bool operator==(const Option<T>& a, const U& value) {
  return a.isSome() && static_cast<bool>(*a == value);
}
template <class T, detail::PlainOperand U>
requires detail::LessComparable<T, U>
constexpr bool operator<(const Option<T>& a, const U& value) {
  return a.isNone() || static_cast<bool>(*a < value);
}
template <class T, detail::PlainOperand U>
requires detail::LessComparable<U, T>
constexpr bool operator<(const U& value, const Option<T>& a) {
  return a.isSome() && static_cast<bool>(value < *a);
}
template <class T, detail::PlainOperand U>
requires detail::LessComparable<U, T>
constexpr bool operator>(const Option<T>& a, const U& value) {
  return a.isSome() && static_cast<bool>(value < *a);
}
template <class T, detail::PlainOperand U>
requires detail::LessComparable<T, U>
constexpr bool operator>(const U& value, const Option<T>& a) {
  return a.isNone() || static_cast<bool>(*a < value);
}
template <class T, detail::PlainOperand U>
requires detail::LessEqualComparable<T, U>
constexpr bool operator<=(const Option<T>& a, const U& value) {
  return a.isNone() || static_cast<bool>(*a <= value);
}
template <class T, detail::PlainOperand U>
requires detail::LessEqualComparable<U, T>
constexpr bool operator<=(const U& value, const Option<T>& a) {
  return a.isSome() && static_cast<bool>(value <= *a);
}
template <class T, detail::PlainOperand U>
requires detail::LessEqualComparable<U, T>
constexpr bool operator>=(const Option<T>& a, const U& value) {
  return a.isSome() && static_cast<bool>(value <= *a);
}
template <class T, detail::PlainOperand U>
requires detail::LessEqualComparable<T, U>
constexpr bool operator>=(const U& value, const Option<T>& a) {
  return a.isNone() || static_cast<bool>(*a <= value);
}
template <class T, detail::PlainOperand U>
requires std::three_way_comparable_with<T, U>
constexpr std::compare_three_way_result_t<T, U> operator<=>(const Option<T>& a, const U& value) {
  if (a.isSome()) return *a <=> value;
  return std::strong_ordering::less;
}

}  // namespace options

namespace options::detail {
template <class T>
concept Hashable = requires(const T& value) {
  { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};
/// The hash of the empty value: any fixed number will do; this one is not
/// the hash of a small integer.
inline constexpr std::size_t emptyHash = static_cast<std::size_t>(0x9E3779B97F4A7C15ULL);
}  // namespace options::detail

/// The held value's hash, or a fixed one for the empty value; only for
/// element types that have a hash.
template <class T>
requires options::detail::Hashable<std::remove_const_t<T>>
struct std::hash<options::Option<T>> {
  std::size_t operator()(const options::Option<T>& opt) const
      noexcept(noexcept(std::hash<std::remove_const_t<T>>{}(*opt))) {
    if (opt.isNone()) return options::detail::emptyHash;
    return std::hash<std::remove_const_t<T>>{}(*opt);
  }
};
