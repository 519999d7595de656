// `Option<T>`: a value that holds exactly one `T` or nothing.
//
//   auto port = options::some<std::int64_t>(8080);
//   auto none = options::none<std::string>();
//   port.map([](std::int64_t p) { return p + 1; });  // Some(8081)
//   none.get("localhost");                            // "localhost"
//   options::toString(none);                          // "None[string]"
//
// Two layouts, chosen from `T` at compile time:
// - flagged, for ordinary types: the value, then a one-byte flag that says
//   whether it is there; an empty `Option` holds a default `T`, or nothing
//   at all when `T` is trivially copyable;
// - pointer-only, for pointer-like types (`PointerLike`): the value alone,
//   the null pointer meaning empty, so the `Option` is one pointer wide.
//
// Operations never change their operand; those called on an rvalue may move
// out of it. Callbacks are any callables, called through `std::invoke` at
// most once per operation, with read access to the held value.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "optional/ref.hpp"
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

/// The flagged layout: the value, then whether it is there. An empty value
/// of a trivially copyable element leaves the value's bytes unset, as
/// `std::optional` does: building one stores the flag alone. Any other
/// element is held as a default `T` while empty.
template <class T, bool = SomePointer<T>, bool = std::is_trivially_copyable_v<T>>
struct Storage {
  constexpr Storage() = default;
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args)
      : val(std::forward<Args>(args)...), has(1) {}

  [[nodiscard]] constexpr bool full() const noexcept { return has != 0; }

  T val{};
  // 1 when full, 0 when empty: one byte, as a `bool` would be. With a `bool`
  // GCC 12 keeps the result of a chain (`map`, `filter`, `flatMap`) in
  // memory and merges its paths; with a byte it compiles the chain to the
  // branches a hand-written version has.
  unsigned char has = 0;
};

/// The flagged layout of a trivially copyable element. A union, so that a
/// copy of an empty value copies bytes and reads no unset value.
template <class T>
struct Storage<T, false, true> {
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

  union {
    T val;
  };
  unsigned char has = 0;  // a byte, for the reason above
};

/// The pointer-only layout: the null value means empty.
template <class T, bool Trivial>
struct Storage<T, true, Trivial> {
  constexpr Storage() = default;
  template <class... Args>
  constexpr explicit Storage(std::in_place_t, Args&&... args) : val(std::forward<Args>(args)...) {}

  [[nodiscard]] constexpr bool full() const noexcept { return !PointerLike<T>::isNull(val); }

  T val{};
};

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
  static_assert(SomePointer<T> || std::default_initializable<T>,
                "an empty Option holds a default-constructed element");

 public:
  using value_type = T;

  /// The empty value. Written out: a defaulted constructor would make
  /// `Option<T>{}` zero every byte first, the unset value's too.
  // NOLINTNEXTLINE(modernize-use-equals-default)
  constexpr Option() noexcept(std::is_nothrow_default_constructible_v<detail::Storage<T>>) {}

  /// A value built in place from `args`. For a pointer-like `T` a null
  /// result is the empty value; `some` is the checked way to build one.
  template <class... Args>
  constexpr explicit Option(std::in_place_t, Args&&... args)
      : store_(std::in_place, std::forward<Args>(args)...) {}

  /// True when a value is held.
  [[nodiscard]] constexpr bool isSome() const noexcept { return store_.full(); }
  /// True when nothing is held.
  [[nodiscard]] constexpr bool isNone() const noexcept { return !isSome(); }

  /// The held value itself, read-only; `UnpackDefect` when there is none.
  /// (To move a value out, `std::move(x).get(fallback)`.)
  [[nodiscard]] constexpr const T& get() const {
    if (isNone()) runtime::sysFatal<runtime::UnpackDefect>("Can't obtain a value from a `none`");
    return store_.val;
  }

  /// A copy of the held value, or `fallback` when there is none.
  [[nodiscard]] constexpr T get(T fallback) const& requires std::copy_constructible<T> {
    if (isSome()) return store_.val;
    return fallback;
  }
  /// The held value moved out, or `fallback` when there is none.
  [[nodiscard]] constexpr T get(T fallback) && {
    if (isSome()) return std::move(store_.val);
    return fallback;
  }

  /// The held value, for callers that know there is one: an empty value is
  /// a programming error and raises `AssertionDefect`.
  [[nodiscard]] constexpr const T& unsafeGet() const {
    runtime::assertion(isSome(), "self.isSome");
    return store_.val;
  }

  /// `some(f(value))`, or the empty `Option` of f's result type without a
  /// call. A callback that returns nothing is called for its effect only,
  /// and `map` then returns nothing.
  template <class F>
  requires std::invocable<F, const T&>
  constexpr auto map(F&& f) const {
    using Result = std::invoke_result_t<F, const T&>;
    if constexpr (std::is_void_v<Result>) {
      if (isSome()) std::invoke(std::forward<F>(f), store_.val);
    } else {
      using Element = std::remove_cvref_t<Result>;
      if (isSome()) return some<Element>(std::invoke(std::forward<F>(f), store_.val));
      return Option<Element>{};
    }
  }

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
    if (isSome() && !std::invoke(std::forward<F>(keep), store_.val)) return Option{};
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
  requires std::invocable<F, const T&> &&
      OptionType<std::remove_cvref_t<std::invoke_result_t<F, const T&>>>
  constexpr auto flatMap(F&& f) const {
    using Result = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
    if (isSome()) return Result(std::invoke(std::forward<F>(f), store_.val));
    return Result{};
  }

  /// Both empty, or both full with equal values; the element `==` is called
  /// only when both are full, and then once. `!=` is its negation.
  friend constexpr bool operator==(const Option& a,
                                   const Option& b) requires detail::EqualityComparable<T> {
    if (a.isSome() && b.isSome()) return static_cast<bool>(a.store_.val == b.store_.val);
    return a.isNone() && b.isNone();
  }

 private:
  detail::Storage<T> store_;
};

namespace detail {
/// The failure of `some` on a null value, out of line: the fast path is the
/// null test alone, with no argument of the assertion built before it.
[[gnu::cold, gnu::noinline]] inline void someOfNull() {
  runtime::assertion(false, "not val.isNil");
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

/// "Some(" + the quoted held value + ")", or "None[" + the type name + "]".
template <Printable T>
constexpr std::string toString(const Option<T>& opt) {
  if (opt.isNone())
    return std::string(detail::joined<detail::noneOpen, typeName<T>, detail::bracketClose>);
  std::string text = "Some(";
  addQuoted(text, opt.unsafeGet());
  text += ')';
  return text;
}

/// Writes `toString(opt)`.
template <Printable T>
std::ostream& operator<<(std::ostream& out, const Option<T>& opt) {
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
