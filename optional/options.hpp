// `Option<T>`: a value that holds exactly one `T` or nothing.
//
//   auto port = options::some<std::int64_t>(8080);
//   auto none = options::none<std::string>();
//   port.map([](std::int64_t p) { return p + 1; });  // Some(8081)
//   none.get("localhost");                            // "localhost"
//   options::toString(none);                          // "None[string]"
//
// Two layouts, chosen from `T` at compile time (optional/storage.hpp):
// - flagged, for ordinary types: the value, then a one-byte flag that says
//   whether it is there; an empty `Option` holds a default `T`, or nothing
//   at all when `T` is trivially copyable or has no default that cannot
//   throw;
// - pointer-only, for pointer-like types (`PointerLike`): the value alone,
//   the null pointer meaning empty, so the `Option` is one pointer wide.
//
// The free-standing style (`some`, `isSome`, `get`, `map`, ...) never
// changes its operand; those called on an rvalue may move out of it.
// Callbacks are any callables, called through `std::invoke` at most once
// per operation, with read access to the held value. Beside it, `Option`
// has the members and operators of `std::optional` by the standard's names
// (`*`, `value`, `emplace`, `transform`, `<=>`, ...), which do change a
// non-`const` `Option`; `Option<T&>` is in optional/of_reference.hpp.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "optional/ref.hpp"
#include "optional/storage.hpp"
#include "optional/text.hpp"
#include "runtime/assertion.hpp"
#include "runtime/exceptions.hpp"

namespace options {

/// Says whether `T` is a single-pointer handle whose null value can stand
/// for "empty", so that `Option<T>` needs no flag. Raw object pointers,
/// function pointers and `Ref` are. For a handle of your own, specialise it
/// in namespace `options` (or at global scope); the value-initialised handle
/// must be its null value:
///
///   template <>
///   struct options::PointerLike<Handle> : std::true_type {
///     static constexpr bool isNull(const Handle& h) noexcept { return h.raw == nullptr; }
///   };
///
/// `isNull` must test the pointer itself: `Option` never calls an `==` of
/// `T` to find out whether a value is there.
template <class T>
struct PointerLike : std::false_type {};

template <class T>
struct PointerLike<T*> : std::true_type {
  static constexpr bool isNull(T* pointer) noexcept { return pointer == nullptr; }
};

template <class T>
struct PointerLike<Ref<T>> : std::true_type {
  static constexpr bool isNull(const Ref<T>& ref) noexcept { return ref.get() == nullptr; }
};

/// Pointer-like element types: stored as the bare pointer.
template <class T>
concept SomePointer = PointerLike<T>::value;

template <class T>
class Option;

/// True for the `Option` types.
template <class T>
inline constexpr bool isOption = false;
template <class T>
inline constexpr bool isOption<Option<T>> = true;

/// `Option` types, the element types that `flatten` unwraps.
template <class T>
concept OptionType = isOption<T>;

namespace detail {

/// Stands for "deduce the element type from the argument" in `some`/`option`.
struct Deduced {};

template <class Wanted, class Given>
struct ElementOfImpl {
  using type = Wanted;
};

template <class Given>
struct ElementOfImpl<Deduced, Given> {
  using type = std::decay_t<Given>;
};

/// Rejects the arguments whose element type cannot be deduced. Called in
/// the bodies of `some` and `option`, not in their return types, so that
/// every compiler stops with this one error rather than also finding no
/// matching function.
template <class Wanted, class Given>
consteval void checkDeducible() noexcept {
  if constexpr (std::is_same_v<Wanted, Deduced>) {
    // A literal would become a `const char*`, compared by address.
    static_assert(!std::is_array_v<std::remove_reference_t<Given>>,
                  "name the element type of an array, e.g. some<std::string>(\"text\")");
    // `nullptr` names no pointer type; the Option would hold only the null value.
    static_assert(!std::is_null_pointer_v<std::remove_cvref_t<Given>>,
                  "name the pointer type of nullptr, e.g. option<int*>(nullptr) or none<int*>()");
  }
}

/// The element type of `some<Wanted>(Given)`.
template <class Wanted, class Given>
using ElementOf = typename ElementOfImpl<Wanted, Given>::type;

/// `Option<T>` is built from a `U` as from its value: not from another
/// `Option` of `T`, nor from the tags that choose other constructors.
template <class T, class U, class Self>
concept BuildsFromValue =
    std::constructible_from<T, U> && !std::same_as<std::remove_cvref_t<U>, Self> &&
    !std::same_as<std::remove_cvref_t<U>, std::in_place_t> &&
    !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
    !(std::same_as<std::remove_cv_t<T>, bool> && isOption<std::remove_cvref_t<U>>);

/// As `std::optional`'s assignment from a value: `o = {}` empties a scalar
/// element's `Option` rather than storing a zero.
template <class T, class U, class Self>
concept AssignsFromValue = BuildsFromValue<T, U, Self> && std::assignable_from<T&, U> &&
    !(std::is_scalar_v<T> && std::same_as<std::decay_t<U>, T>);

/// `T` is built from the wrapper `W` itself; its values are then not
/// converted one by one, so that `Option<Option<int>>` from `Option<int>`
/// holds it.
template <class T, class W>
concept BuildsFromWrapper =
    std::constructible_from<T, W&> || std::constructible_from<T, const W&> ||
    std::constructible_from<T, W&&> || std::constructible_from<T, const W&&> ||
    std::convertible_to<W&, T> || std::convertible_to<const W&, T> || std::convertible_to<W&&, T> ||
    std::convertible_to<const W&&, T>;

/// `Option<T>` is built from `Wrapper`'s value, given as `Arg`.
template <class T, class Wrapper, class Arg>
concept ConvertsFrom = !std::same_as<Wrapper, Option<T>> && std::constructible_from<T, Arg> &&
                       (std::same_as<std::remove_cv_t<T>, bool> || !BuildsFromWrapper<T, Wrapper>);

/// A callback that answers an `Option` when given an `Arg`.
template <class F, class Arg>
concept ReturnsOption =
    std::invocable<F, Arg> && OptionType<std::remove_cvref_t<std::invoke_result_t<F, Arg>>>;

/// A callback without argument that answers an `O`.
template <class F, class O>
concept ReturnsSame =
    std::invocable<F> && std::same_as<std::remove_cvref_t<std::invoke_result_t<F>>, O>;

/// The element type of `transform`'s result: a reference result gives an
/// `Option` of the reference, any other its value.
template <class R>
requires(!std::is_void_v<R>) using TransformedElement =
    std::conditional_t<std::is_lvalue_reference_v<R>, R, std::remove_cvref_t<R>>;

/// The library's own part of a source path: from its last "optional/" on,
/// so that an assertion names "optional/options.hpp" from the sources and
/// from an installed package alike, whatever folder the compiler names.
constexpr const char* libraryPath(const char* file) noexcept {
  constexpr std::string_view folder = "optional/";
  const char* found = file;
  for (const char* at = file; *at != '\0'; ++at) {
    if (std::string_view(at).starts_with(folder)) found = at;
  }
  return found;
}

/// `runtime::assertion` with the library's path for the position.
constexpr void assertion(bool holds, std::string_view condition,
                         runtime::SourceLocation where = runtime::SourceLocation::current()) {
  if (!holds) [[unlikely]] {
    runtime::failedAssertion({libraryPath(where.file_name()), where.line(), where.column()},
                             condition);
  }
}

/// Element types that `==` can compare.
template <class T>
concept EqualityComparable = requires(const T& a, const T& b) {
  { a == b } -> std::convertible_to<bool>;
};

}  // namespace detail

/// A full `Option` holding `value`, copied from an lvalue and moved from an
/// rvalue. The element type is `T` when given, otherwise the argument's.
/// A null pointer-like value raises `AssertionDefect`.
template <class T = detail::Deduced, class U>
constexpr Option<detail::ElementOf<T, U>> some(U&& value);

/// The empty `Option` of `T`; the same value as `Option<T>{}`.
template <class T>
constexpr Option<T> none() {
  return Option<T>{};
}

/// A value that holds exactly one `T` or nothing.
template <class T>
class Option {
  static_assert(std::is_object_v<T> && !std::is_array_v<T>,
                "the element type must be an object type other than an array");
  static_assert(!std::is_same_v<std::remove_cv_t<T>, std::nullopt_t> &&
                    !std::is_same_v<std::remove_cv_t<T>, std::in_place_t>,
                "std::nullopt_t and std::in_place_t are not element types");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  /// The empty value. Written out: a defaulted constructor would make
  /// `Option<T>{}` zero every byte first, the unset value's too.
  // NOLINTNEXTLINE(modernize-use-equals-default)
  constexpr Option() noexcept(std::is_nothrow_default_constructible_v<detail::Storage<T>>) {}
  /// The empty value, so that `return std::nullopt;` reads as it does for
  /// `std::optional`.
  constexpr Option(std::nullopt_t) noexcept  // NOLINT(google-explicit-constructor)
      : Option() {}

  /// A value built in place from `args`. For a pointer-like `T` a null
  /// result is the empty value; `some` is the checked way to build one.
  template <class... Args>
  constexpr explicit Option(std::in_place_t, Args&&... args)
      : store_(std::in_place, std::forward<Args>(args)...) {}
  template <class E, class... Args>
  requires std::constructible_from < T, std::initializer_list<E>
  &, Args... >
         constexpr explicit Option(std::in_place_t, std::initializer_list<E> list, Args&&... args)
      : store_(std::in_place, list, std::forward<Args>(args)...) {}

  /// A full value holding `value`, so that `return value;` works; explicit
  /// where `T` is explicitly built from it. A null pointer-like value is the
  /// empty value, as with `option`.
  template <class U = T>
  requires detail::BuildsFromValue<T, U, Option>
  constexpr explicit(!std::is_convertible_v<U&&, T>) Option(
      U&& value)  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
      : store_(std::in_place, std::forward<U>(value)) {}

  /// A copy of another element type's `Option`, each value converted.
  template <class U>
  requires detail::ConvertsFrom < T, Option<U>,
  const U& > constexpr explicit(!std::is_convertible_v<const U&, T>)
                 Option(const Option<U>& other) {  // NOLINT(google-explicit-constructor)
    if (other.isSome()) store_.construct(other.store_.val);
  }
  template <class U>
  requires detail::ConvertsFrom<T, Option<U>, U &&> constexpr explicit(
      !std::is_convertible_v<U&&, T>)
      Option(Option<U>&& other) {  // NOLINT(google-explicit-constructor)
    if (other.isSome()) store_.construct(std::move(other.store_.val));
  }
  /// The value of a `std::optional`, at an API boundary.
  template <class U>
  requires detail::ConvertsFrom < T, std::optional<U>,
  const U& > constexpr explicit(!std::is_convertible_v<const U&, T>)
                 Option(const std::optional<U>& other) {  // NOLINT(google-explicit-constructor)
    if (other.has_value()) store_.construct(*other);
  }
  template <class U>
  requires detail::ConvertsFrom<T, std::optional<U>, U &&> constexpr explicit(
      !std::is_convertible_v<U&&, T>)
      Option(std::optional<U>&& other) {  // NOLINT(google-explicit-constructor)
    if (other.has_value()) store_.construct(*std::move(other));
  }

  /// Into a `std::optional`, at an API boundary.
  template <class U>
  requires(!isOption<U>) &&
      std::constructible_from<U, const T&> constexpr explicit(!std::is_convertible_v<const T&, U>)
      operator std::optional<U>() const& {  // NOLINT(google-explicit-constructor)
    if (isSome()) return std::optional<U>(std::in_place, store_.val);
    return std::nullopt;
  }
  template <class U>
  requires(!isOption<U>) && std::constructible_from<U, T&&> constexpr explicit(
                                !std::is_convertible_v<T&&, U>)
                            operator std::optional<U>() && {  // NOLINT(google-explicit-constructor)
    if (isSome()) return std::optional<U>(std::in_place, std::move(store_.val));
    return std::nullopt;
  }

  /// Empties this value.
  constexpr Option& operator=(std::nullopt_t) noexcept {
    store_.clear();
    return *this;
  }
  /// Holds `value`: assigned to the held value, or built when empty.
  template <class U = T>
  requires detail::AssignsFromValue<T, U, Option>
  constexpr Option& operator=(U&& value) {
    if (isSome()) {
      store_.val = std::forward<U>(value);
    } else {
      store_.construct(std::forward<U>(value));
    }
    return *this;
  }
  template <class U>
  requires detail::ConvertsFrom < T, Option<U>,
  const U& >
      &&std::assignable_from<T&, const U&> constexpr Option& operator=(const Option<U>& other) {
    assignFrom(other.isSome(), other);
    return *this;
  }
  template <class U>
  requires detail::ConvertsFrom<T, Option<U>, U &&>&& std::assignable_from<T&, U> constexpr Option&
  operator=(Option<U>&& other) {
    assignFrom(other.isSome(), std::move(other));
    return *this;
  }

  /// Empties this value.
  constexpr void reset() noexcept { store_.clear(); }
  /// Replaces what is held by a `T` built from `args`, and returns it.
  template <class... Args>
  requires std::constructible_from<T, Args...>
  constexpr T& emplace(Args&&... args) {
    store_.clear();
    store_.construct(std::forward<Args>(args)...);
    return store_.val;
  }
  template <class E, class... Args>
  requires std::constructible_from < T, std::initializer_list<E>
  &, Args... > constexpr T& emplace(std::initializer_list<E> list, Args&&... args) {
    store_.clear();
    store_.construct(list, std::forward<Args>(args)...);
    return store_.val;
  }
  /// Exchanges the states and values of two `Option`s.
  constexpr void swap(Option& other) noexcept(
      std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_swappable_v<T>) requires
      std::move_constructible<T> && std::swappable<T> {
    if (isSome() && other.isSome()) {
      using std::swap;
      swap(store_.val, other.store_.val);
    } else if (isSome()) {
      other.store_.construct(std::move(store_.val));
      store_.clear();
    } else if (other.isSome()) {
      store_.construct(std::move(other.store_.val));
      other.store_.clear();
    }
  }
  friend constexpr void swap(Option& a, Option& b) noexcept(
      noexcept(a.swap(b))) requires std::move_constructible<T> && std::swappable<T> {
    a.swap(b);
  }

  /// True when a value is held.
  [[nodiscard]] constexpr bool isSome() const noexcept { return store_.full(); }
  /// True when nothing is held.
  [[nodiscard]] constexpr bool isNone() const noexcept { return !isSome(); }
  [[nodiscard]] constexpr bool has_value() const noexcept { return isSome(); }
  constexpr explicit operator bool() const noexcept { return isSome(); }

  /// The held value itself; `UnpackDefect` when there is none. An rvalue
  /// `Option` gives it up. The four forms raise from one line, so that a
  /// raise from any of them, on an lvalue or a temporary, names one place.
  // clang-format off
  [[nodiscard]] constexpr T& get() & { if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`"); return store_.val; } [[nodiscard]] constexpr const T& get() const& { if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`"); return store_.val; } [[nodiscard]] constexpr T&& get() && { if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`"); return std::move(store_.val); } [[nodiscard]] constexpr const T&& get() const&& { if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`"); return std::move(store_.val); }
  // clang-format on

  /// A copy of the held value, or `fallback` when there is none.
  [[nodiscard]] constexpr T get(T fallback) const& requires std::copy_constructible<T> {
    return value_or(std::move(fallback));
  }
  /// The held value moved out, or `fallback` when there is none.
  [[nodiscard]] constexpr T get(T fallback) && {
    return std::move(*this).value_or(std::move(fallback));
  }

  /// The held value, for callers that know there is one: an empty value is
  /// a programming error and raises `AssertionDefect`.
  [[nodiscard]] constexpr const T& unsafeGet() const {
    detail::assertion(isSome(), "self.isSome");
    return store_.val;
  }

  /// The held value; `UnpackDefect` when there is none. An rvalue `Option`
  /// gives it up.
  [[nodiscard]] constexpr T& value() & {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return store_.val;
  }
  [[nodiscard]] constexpr const T& value() const& {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return store_.val;
  }
  [[nodiscard]] constexpr T&& value() && {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return std::move(store_.val);
  }
  [[nodiscard]] constexpr const T&& value() const&& {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return std::move(store_.val);
  }

  /// A copy of the held value, or `fallback` converted to `T`.
  template <class U>
  requires std::copy_constructible<T> && std::convertible_to<U&&, T>
  [[nodiscard]] constexpr T value_or(U&& fallback) const& {
    if (isSome()) return store_.val;
    return static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  requires std::move_constructible<T> && std::convertible_to<U&&, T>
  [[nodiscard]] constexpr T value_or(U&& fallback) && {
    if (isSome()) return std::move(store_.val);
    return static_cast<T>(std::forward<U>(fallback));
  }

  /// The held value, unchecked as `std::optional`'s: a debug build asserts
  /// that there is one.
  constexpr T& operator*() & {
    checkFull();
    return store_.val;
  }
  constexpr const T& operator*() const& {
    checkFull();
    return store_.val;
  }
  constexpr T&& operator*() && {
    checkFull();
    return std::move(store_.val);
  }
  constexpr const T&& operator*() const&& {
    checkFull();
    return std::move(store_.val);
  }
  constexpr T* operator->() {
    checkFull();
    return std::addressof(store_.val);
  }
  constexpr const T* operator->() const {
    checkFull();
    return std::addressof(store_.val);
  }

  /// A range of no element or of the held one.
  constexpr iterator begin() noexcept { return std::addressof(store_.val); }
  constexpr const_iterator begin() const noexcept { return std::addressof(store_.val); }
  constexpr iterator end() noexcept { return begin() + (isSome() ? 1 : 0); }
  constexpr const_iterator end() const noexcept { return begin() + (isSome() ? 1 : 0); }

  /// `some(f(value))`, or the empty `Option` of f's result type without a
  /// call. A callback that returns nothing is called for its effect only,
  /// and `map` then returns nothing. On an rvalue the value is moved to `f`.
  template <class F>
  requires std::invocable<F, const T&>
  constexpr auto map(F&& f) const& { return mapOf(*this, std::forward<F>(f)); }
  template <class F>
  requires std::invocable<F, T&&>
  constexpr auto map(F&& f) && { return mapOf(std::move(*this), std::forward<F>(f)); }

  /// This value when it is empty or `keep` accepts the held value, the
  /// empty value otherwise.
  template <class F>
  requires std::predicate<F, const T&> && std::copy_constructible<T>
  constexpr Option filter(F&& keep) const& {
    if (isSome() && !std::invoke(std::forward<F>(keep), store_.val)) return Option{};
    return *this;
  }
  /// As the copying `filter`, moving the held value along.
  template <class F>
  requires std::predicate<F, const T&>
  constexpr Option filter(F&& keep) && {
    if (isSome() && !std::invoke(std::forward<F>(keep), std::as_const(store_.val))) return Option{};
    return std::move(*this);
  }

  /// The inner `Option`, full or empty, or the empty one when this is empty.
  [[nodiscard]] constexpr T flatten() const& requires OptionType<T> && std::copy_constructible<T> {
    if (isSome()) return store_.val;
    return T{};
  }
  /// As the copying `flatten`, moving the inner value out.
  [[nodiscard]] constexpr T flatten() && requires OptionType<T> {
    if (isSome()) return std::move(store_.val);
    return T{};
  }

  /// `f(value)`, itself an `Option`, or its empty value without a call:
  /// `map(f).flatten()` without the intermediate value, so a chain stops
  /// calling at the first empty result.
  template <class F>
  requires detail::ReturnsOption<F, const T&>
  constexpr auto flatMap(F&& f) const& { return andThenOf(*this, std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsOption<F, T&&>
  constexpr auto flatMap(F&& f) && { return andThenOf(std::move(*this), std::forward<F>(f)); }

  /// `std::optional`'s names: `transform` builds its result in place (a
  /// null pointer-like result is the empty value), `and_then` is `flatMap`,
  /// `or_else` calls `f` for an `Option` of its own when this is empty.
  template <class F>
  constexpr auto transform(F&& f) & {
    return transformOf(*this, std::forward<F>(f));
  }
  template <class F>
  constexpr auto transform(F&& f) const& {
    return transformOf(*this, std::forward<F>(f));
  }
  template <class F>
  constexpr auto transform(F&& f) && {
    return transformOf(std::move(*this), std::forward<F>(f));
  }
  template <class F>
  constexpr auto transform(F&& f) const&& {
    return transformOf(std::move(*this), std::forward<F>(f));
  }
  template <class F>
  requires detail::ReturnsOption<F, T&>
  constexpr auto and_then(F&& f) & { return andThenOf(*this, std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsOption<F, const T&>
  constexpr auto and_then(F&& f) const& { return andThenOf(*this, std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsOption<F, T&&>
  constexpr auto and_then(F&& f) && { return andThenOf(std::move(*this), std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsOption<F, const T&&>
  constexpr auto and_then(F&& f) const&& { return andThenOf(std::move(*this), std::forward<F>(f)); }
  template <class F>
  requires detail::ReturnsSame<F, Option> && std::copy_constructible<T>
  constexpr Option or_else(F&& f) const& {
    if (isSome()) return *this;
    return std::invoke(std::forward<F>(f));
  }
  template <class F>
  requires detail::ReturnsSame<F, Option> && std::move_constructible<T>
  constexpr Option or_else(F&& f) && {
    if (isSome()) return std::move(*this);
    return std::invoke(std::forward<F>(f));
  }

  /// Both empty, or both full with equal values; the element `==` is called
  /// only when both are full, and then once. `!=` is its negation.
  friend constexpr bool operator==(const Option& a,
                                   const Option& b) requires detail::EqualityComparable<T> {
    if (a.isSome() && b.isSome()) return static_cast<bool>(a.store_.val == b.store_.val);
    return a.isNone() && b.isNone();
  }

 private:
  template <class U>
  friend class Option;

  constexpr void checkFull() const {
#if !defined(NDEBUG)
    detail::assertion(isSome(), "self.isSome");
#endif
  }

  template <class Other>
  constexpr void assignFrom(bool otherFull, Other&& other) {
    if (isSome() && otherFull) {
      store_.val = *std::forward<Other>(other);
    } else if (otherFull) {
      store_.construct(*std::forward<Other>(other));
    } else {
      store_.clear();
    }
  }

  template <class Self, class F>
  static constexpr auto mapOf(Self&& self, F&& f) {
    using Held = decltype((std::forward<Self>(self).store_.val));
    using Result = std::invoke_result_t<F, Held>;
    if constexpr (std::is_void_v<Result>) {
      if (self.isSome()) std::invoke(std::forward<F>(f), std::forward<Self>(self).store_.val);
    } else {
      using Element = std::remove_cvref_t<Result>;
      if (self.isSome())
        return some<Element>(std::invoke(std::forward<F>(f), std::forward<Self>(self).store_.val));
      return Option<Element>{};
    }
  }

  template <class Self, class F>
  static constexpr auto andThenOf(Self&& self, F&& f) {
    using Held = decltype((std::forward<Self>(self).store_.val));
    using Result = std::remove_cvref_t<std::invoke_result_t<F, Held>>;
    if (self.isSome())
      return Result(std::invoke(std::forward<F>(f), std::forward<Self>(self).store_.val));
    return Result{};
  }

  template <class Self, class F>
  static constexpr auto transformOf(Self&& self, F&& f) {
    using Held = decltype((std::forward<Self>(self).store_.val));
    using Element = detail::TransformedElement<std::invoke_result_t<F, Held>>;
    if (self.isSome())
      return Option<Element>(std::in_place,
                             std::invoke(std::forward<F>(f), std::forward<Self>(self).store_.val));
    return Option<Element>{};
  }

  detail::Storage<T> store_;
};

namespace detail {
/// The failure of `some` on a null value, out of line: the fast path is the
/// null test alone, with no argument of the assertion built before it.
[[gnu::cold, gnu::noinline]] inline void someOfNull() {
  assertion(false, "not val.isNil");
}
}  // namespace detail

template <class T, class U>
constexpr Option<detail::ElementOf<T, U>> some(U&& value) {
  detail::checkDeducible<T, U>();
  using Element = detail::ElementOf<T, U>;
  if constexpr (SomePointer<Element>) {
    Element held(std::forward<U>(value));
    if (PointerLike<Element>::isNull(held)) [[unlikely]] {
      detail::someOfNull();
      __builtin_unreachable();  // it raises; this lets `get` drop its own test
    }
    return Option<Element>(std::in_place, std::move(held));
  } else {
    return Option<Element>(std::in_place, std::forward<U>(value));
  }
}

/// An `Option` holding `value`, empty exactly when `value` is the null value
/// of a pointer-like type; any other value makes it full. Copies lvalues,
/// moves rvalues.
template <class T = detail::Deduced, class U>
constexpr Option<detail::ElementOf<T, U>> option(U&& value) {
  detail::checkDeducible<T, U>();
  return Option<detail::ElementOf<T, U>>(std::in_place, std::forward<U>(value));
}

namespace detail {
inline constexpr std::string_view noneOpen = "None[";
inline constexpr std::string_view optionOpen = "Option[";
inline constexpr std::string_view refOpen = "ref ";
inline constexpr std::string_view bracketClose = "]";
}  // namespace detail

/// Element types that `toString` can write.
template <class T>
concept Printable = Quotable<T> && HasTypeName<T>;

namespace detail {
/// The text of an `Option` whose value reads as an `Element`.
template <class Element, class O>
constexpr std::string optionText(const O& opt) {
  if (opt.isNone()) return std::string(joined<noneOpen, typeName<Element>, bracketClose>);
  std::string text = "Some(";
  addQuoted(text, static_cast<const Element&>(opt.unsafeGet()));
  text += ')';
  return text;
}
}  // namespace detail

/// "Some(" + the quoted held value + ")", or "None[" + the type name + "]".
template <Printable T>
constexpr std::string toString(const Option<T>& opt) {
  return detail::optionText<T>(opt);
}

/// Writes `toString(opt)`.
template <Printable T>
std::ostream& operator<<(std::ostream& out, const Option<T>& opt) {
  return out << toString(opt);
}

/// An `Option` of a reference reads as one of a value: "Some(5)", "None[int]".
template <class T>
requires Printable<std::remove_cv_t<T>>
constexpr std::string toString(const Option<T&>& opt) {
  return detail::optionText<std::remove_cv_t<T>>(opt);
}

template <class T>
requires Printable<std::remove_cv_t<T>> std::ostream& operator<<(std::ostream& out,
                                                                 const Option<T&>& opt) {
  return out << toString(opt);
}

/// A nested `Option` is quoted as its own text: "Some(Some(5))".
template <Printable T>
struct Quoted<Option<T>> {
  static constexpr void add(std::string& dest, const Option<T>& value) { dest += toString(value); }
};

template <HasTypeName T>
struct BuiltinTypeName<Option<T>> {
  static constexpr std::string_view value =
      detail::joined<detail::optionOpen, typeName<T>, detail::bracketClose>;
};

/// A reference is quoted as the object it refers to, or "nil".
template <Quotable T>
struct Quoted<Ref<T>> {
  static constexpr void add(std::string& dest, const Ref<T>& ref) {
    if (ref)
      addQuoted(dest, *ref);
    else
      dest += "nil";
  }
};

template <HasTypeName T>
struct BuiltinTypeName<Ref<T>> {
  static constexpr std::string_view value = detail::joined<detail::refOpen, typeName<T>>;
};

}  // namespace options

/// A range of no element or one is a view, as C++26's `std::optional` is:
/// `std::views::all` copies it rather than referring to it.
template <class T>
inline constexpr bool std::ranges::enable_view<options::Option<T>> = true;

#include "optional/comparisons.hpp"
#include "optional/of_reference.hpp"
