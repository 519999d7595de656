// Facts that hold at compile time: layouts, constant evaluation, and which
// operations exist for which element types.
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::option;
using options::some;

using Int = std::int64_t;
using Function = Int (*)(Int);

// The value takes 8 bytes, and the flag is padded to the same alignment, which makes 16.
static_assert(sizeof(Option<Int>) == 16);
// A pointer element needs no flag, because null can stand for the empty state. The same holds for
// the function pointer and the Ref below.
static_assert(sizeof(Option<Int*>) == sizeof(Int*));
static_assert(sizeof(Option<Function>) == sizeof(Int*));
static_assert(sizeof(Option<options::Ref<Int>>) == sizeof(Int*));
static_assert(std::is_trivially_copyable_v<Option<Int>>, "as cheap to pass as the Int and a flag");

constexpr Int twice(Int v) {
  return v * 2;
}
// An odd value gives an empty result, which lets a chain of calls stop partway.
constexpr Option<Int> halfIfEven(Int v) {
  return v % 2 == 0 ? some(v / 2) : none<Int>();
}

static_assert(some<Int>(6).isSome() && some<Int>(6).get() == 6);
static_assert(none<Int>().isNone() && none<Int>() == Option<Int>{});
static_assert(none<Int>().get(3) == 3);
static_assert(some<Int>(6).unsafeGet() == 6);
static_assert(some<Int>(6) != some<Int>(7) && some<Int>(6) != none<Int>());
static_assert(some<Int>(6).map(twice) == some<Int>(12));
static_assert(some<Int>(6).filter([](Int v) { return v > 6; }).isNone());
// The chain goes from 12 to 6, then to 3, and the third call finds 3 odd and returns none.
static_assert(some<Int>(12).flatMap(halfIfEven).flatMap(halfIfEven).flatMap(halfIfEven) ==
              none<Int>());
static_assert(some(none<Int>()).flatten().isNone());
// Unlike `some`, `option` looks at the pointer it is given: null becomes empty, and a function's
// address becomes full.
static_assert(option<Int*>(nullptr).isNone() && option(&twice).isSome());
// The temporary from `makeRef` lives until the end of the expression. A count of 1 therefore means
// that its share was moved into the Option and not copied.
static_assert(some(options::makeRef<Int>(4)).get().useCount() == 1);

// An empty value of a trivially copyable element leaves its value unset:
// copies and assignments of one are still constant expressions.
struct Point {
  // The defaults differ from zero, so the fallback Point in the function below can be recognised
  // by its x of 1.
  Int x = 1;
  Int y = 2;
};
// Reading an unset value is an error in constant evaluation, so this compiles only if copying an
// empty Option does not read it. The copy goes from empty to full and back, which covers
// assignment in both directions.
constexpr bool copiesOfEmpty() {
  const Option<Point> empty;
  Option<Point> copy = empty;
  copy = some(Point{3, 4});
  const bool wasFull = copy.isSome() && copy.get().y == 4;
  copy = empty;
  return wasFull && copy.isNone() && copy.get(Point{}).x == 1;
}
static_assert(copiesOfEmpty());
static_assert(std::is_trivially_copyable_v<Option<Point>>);

// What the element type decides.
template <class O>
concept Flattenable = requires(const O& o) {
  // The call is only checked for validity, so `flatten` must be constrained to nested Options; an
  // error inside its body would stop compilation instead of giving false.
  o.flatten();
};
static_assert(Flattenable<Option<Option<Int>>> && !Flattenable<Option<Int>>);
// A callback that returns nothing makes `map` return void, since there is no result to wrap.
static_assert(std::is_void_v<decltype(some<Int>(1).map([](Int) {}))>);
static_assert(std::same_as<decltype(some<std::string>("a")), Option<std::string>>);
// The function decays to a pointer, because a function itself cannot be stored.
static_assert(std::same_as<decltype(some(twice)), Option<Function>>);
static_assert(!std::copy_constructible<Option<std::unique_ptr<Int>>> &&
              std::move_constructible<Option<std::unique_ptr<Int>>>);

// The member and operator API in constant expressions.
struct NoDefault {
  // The explicit constructor is the only way to make one from a number, so an empty Option of this
  // type cannot rely on a default value.
  constexpr explicit NoDefault(Int v) : v(v) {}
  // NOLINTNEXTLINE(modernize-use-equals-default): not trivially copyable
  constexpr NoDefault(const NoDefault& other) : v(other.v) {}
  constexpr NoDefault& operator=(const NoDefault& other) = default;
  constexpr ~NoDefault() {}  // NOLINT(modernize-use-equals-default): not trivial
  Int v;
};
// The value goes from 5 through two increments to 7, and the swap leaves it in `other`. Then `o`
// is filled with 3, assigned 4, summed by iteration to 4 and cleared, so the final fallback is 9.
constexpr bool memberApi() {
  Option<Int> o = 5;
  *o += 1;
  o.get() += 1;
  Option<Int> other = std::nullopt;
  o.swap(other);
  const bool swapped = !o && other.value() == 7;
  o.emplace(3);
  o = 4;
  Int sum = 0;
  for (Int v : o) sum += v;
  o.reset();
  return swapped && sum == 4 && !o.has_value() && o.value_or(9) == 9;
}
static_assert(memberApi());
// After the reset, the swap has one full and one empty side: the value 1 must be constructed in
// `a` and destroyed in `b`. Then `b` gets 2, and the last assignment runs with both sides full.
constexpr bool noDefaultElements() {
  Option<NoDefault> a(std::in_place, 1);
  Option<NoDefault> b = a;
  a.reset();
  a.swap(b);
  b.emplace(2);
  a = b;
  return a->v == 2 && b.value().v == 2;
}
static_assert(noDefaultElements());
// Assigning to a reference Option rebinds it and does not write through. So `first` stays 1 while
// the write of 3 lands in `second`, and the transform gives 3 + 1 = 4.
constexpr bool references() {
  Int first = 1;
  Int second = 2;
  Option<Int&> ref = first;
  ref = second;
  *ref = 3;
  return first == 1 && second == 3 && ref.transform([](Int v) { return v + 1; }) == 4;
}
static_assert(references());
static_assert(some<Int>(2).transform(twice) == 4 &&
              some<Int>(1).and_then(halfIfEven) == std::nullopt);
static_assert(none<Int>().or_else([] { return some<Int>(1); }) == some<Int>(1));
// Empty orders before any value, here even before 0, and a bare number compares as if it were
// wrapped.
static_assert(none<Int>() < some<Int>(0) && some<Int>(1) > 0 && 2 > some<Int>(1) &&
              std::nullopt < some<Int>(0) && std::is_lt(some<Int>(2) <=> some<Int>(3)));
static_assert(Option<Int>(std::optional<Int>(3)) == 3 &&
              std::optional<Int>(Option<Int>(3)) == std::optional<Int>(3));

// noexcept as the element's.
using Text = Option<std::string>;
static_assert(std::is_nothrow_default_constructible_v<Text> &&
              std::is_nothrow_constructible_v<Text, std::nullopt_t>);
// Moving a string does not throw, but copying one may allocate, so the Option can promise only the
// first.
static_assert(std::is_nothrow_move_constructible_v<Text> &&
              !std::is_nothrow_copy_constructible_v<Text>);
static_assert(std::is_nothrow_swappable_v<Option<Int>> && std::is_nothrow_swappable_v<Text>);
static_assert(
    noexcept(std::declval<Text&>().reset()) && noexcept(std::declval<Text&>() = std::nullopt));
static_assert(noexcept(std::declval<const Text&>().has_value()) && noexcept(
    static_cast<bool>(std::declval<const Text&>())));
static_assert(!noexcept(std::declval<const Text&>().value()), "raises when empty");
// The two sides are compared with each other instead of with a fixed answer, so the check still
// holds if the element's own guarantee changes.
static_assert(std::is_nothrow_move_constructible_v<Option<NoDefault>> ==
              std::is_nothrow_move_constructible_v<NoDefault>);

// Triviality as the element's; the copies and moves the element has.
static_assert(std::is_trivially_copyable_v<Option<Point>> &&
              std::is_trivially_destructible_v<Option<Int>> &&
              std::is_trivially_copy_assignable_v<Option<Int>>);
static_assert(std::is_trivially_copyable_v<Option<Int*>> &&
              std::is_trivially_copyable_v<Option<Int&>>);
static_assert(!std::is_trivially_destructible_v<Text> &&
              !std::is_trivially_copy_constructible_v<Option<NoDefault>>);
// Deleting the copies also leaves the type without moves. Such a value can enter an Option only by
// being built in place, from the arguments after `std::in_place`.
struct Pinned {
  explicit Pinned(Int) {}
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  ~Pinned() {}  // NOLINT(modernize-use-equals-default): not trivial
};
static_assert(!std::is_copy_constructible_v<Option<Pinned>> &&
              !std::is_move_constructible_v<Option<Pinned>> &&
              !std::is_copy_assignable_v<Option<Pinned>> &&
              std::is_constructible_v<Option<Pinned>, std::in_place_t, Int>);
static_assert(!std::is_move_constructible_v<Option<std::mutex>>);
// Declaring the moves removes the implicit copies, and the written destructor keeps the type from
// being trivial, so Option has to run the element's own operations.
struct MoveOnlyNoDefault {
  explicit MoveOnlyNoDefault(Int) {}
  MoveOnlyNoDefault(MoveOnlyNoDefault&&) = default;
  MoveOnlyNoDefault& operator=(MoveOnlyNoDefault&&) = default;
  ~MoveOnlyNoDefault() {}  // NOLINT(modernize-use-equals-default): not trivial
};
static_assert(!std::is_copy_constructible_v<Option<MoveOnlyNoDefault>> &&
              std::is_move_constructible_v<Option<MoveOnlyNoDefault>> &&
              std::is_move_assignable_v<Option<MoveOnlyNoDefault>>);

// Layouts: a reference is one pointer; an element without a default
// constructor is the value and a flag, as any other.
static_assert(sizeof(Option<Int&>) == sizeof(Int*));
static_assert(sizeof(Option<NoDefault>) == 16);

// Implicit where the standard's is, explicit where it is not.
static_assert(std::is_convertible_v<Int, Option<Int>> &&
              std::is_convertible_v<std::nullopt_t, Option<Int>>);
static_assert(std::is_convertible_v<Option<int>, Option<Int>> &&
              std::is_convertible_v<std::optional<int>, Option<Int>> &&
              std::is_convertible_v<Option<int>, std::optional<Int>>);
// The element's constructor is explicit, so the Option's conversion from a number must be explicit
// as well.
static_assert(!std::is_convertible_v<Int, Option<NoDefault>> &&
              std::is_constructible_v<Option<NoDefault>, Int>);
static_assert(!std::is_convertible_v<Option<Int>, Option<NoDefault>> &&
              std::is_constructible_v<Option<NoDefault>, Option<Int>>);
// An Option never turns silently into its value or a bool. A test such as `!o` still works,
// because it allows an explicit conversion.
static_assert(!std::is_convertible_v<Option<Int>, Int> &&
              !std::is_convertible_v<Option<Int>, bool>);

// A view: adaptors copy an Option rather than refer to it.
static_assert(std::same_as<std::views::all_t<Option<Int>&>, Option<Int>> &&
              std::same_as<std::views::all_t<Option<Int&>&>, Option<Int&>>);

// Assertions name the library's own path, wherever its headers are.
constexpr bool namesLibraryPath(const char* file, std::string_view expected) {
  // Both sides are compared as views, since comparing the character pointers would compare
  // addresses.
  return std::string_view(options::detail::libraryPath(file)) == expected;
}
static_assert(namesLibraryPath("optional/options.hpp", "optional/options.hpp"));
static_assert(namesLibraryPath("/usr/include/options/optional/options.hpp",
                               "optional/options.hpp"));
static_assert(namesLibraryPath("options/optional/of_reference.hpp", "optional/of_reference.hpp"));
// The directory name occurs twice here and the last one counts; cutting at the first would leave
// "optional/vendor/optional/options.hpp".
static_assert(namesLibraryPath("/src/optional/vendor/optional/options.hpp",
                               "optional/options.hpp"));

}  // namespace
