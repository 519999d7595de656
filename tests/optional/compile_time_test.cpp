// Facts that hold at compile time: layouts, constant evaluation, and which
// operations exist for which element types.
#include <concepts>
#include <memory>
#include <type_traits>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::option;
using options::some;

using Int = std::int64_t;
using Function = Int (*)(Int);

// The 8-byte integer needs a separate flag, and alignment pads the sum to 16.
static_assert(sizeof(Option<Int>) == 16);
// For pointer-like elements null itself stands for empty, so no flag is stored. This works only
// because some refuses a null value.
static_assert(sizeof(Option<Int*>) == sizeof(Int*));
static_assert(sizeof(Option<Function>) == sizeof(Int*));
static_assert(sizeof(Option<options::Ref<Int>>) == sizeof(Int*));
static_assert(std::is_trivially_copyable_v<Option<Int>>, "as cheap to pass as the Int and a flag");

constexpr Int twice(Int v) {
  return v * 2;
}
// Chains with flatMap because it returns an Option itself and is empty for odd numbers.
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
// The steps go from 12 to 6 to 3, and 3 is odd, so the last one gives none.
static_assert(some<Int>(12).flatMap(halfIfEven).flatMap(halfIfEven).flatMap(halfIfEven) ==
              none<Int>());
static_assert(some(none<Int>()).flatten().isNone());
static_assert(option<Int*>(nullptr).isNone() && option(&twice).isSome());
// The Ref is moved all the way through; a copy would leave the temporary as a second owner and the
// count at 2.
static_assert(some(options::makeRef<Int>(4)).get().useCount() == 1);

// An empty value of a trivially copyable element leaves its value unset:
// copies and assignments of one are still constant expressions.
struct Point {
  // The defaults are not zero, so a default Point is told apart from zeroed storage.
  Int x = 1;
  Int y = 2;
};
constexpr bool copiesOfEmpty() {
  const Option<Point> empty;
  Option<Point> copy = empty;
  copy = some(Point{3, 4});
  const bool wasFull = copy.isSome() && copy.get().y == 4;
  copy = empty;
  // The x of 1 comes from the fallback; a 3 would mean that the earlier value was still in use.
  return wasFull && copy.isNone() && copy.get(Point{}).x == 1;
}
static_assert(copiesOfEmpty());
static_assert(std::is_trivially_copyable_v<Option<Point>>);

// What the element type decides.
template <class O>
concept Flattenable = requires(const O& o) {
  // A concept turns a missing flatten into false where a direct call would not compile.
  o.flatten();
};
static_assert(Flattenable<Option<Option<Int>>> && !Flattenable<Option<Int>>);
static_assert(std::is_void_v<decltype(some<Int>(1).map([](Int) {}))>);
static_assert(std::same_as<decltype(some<std::string>("a")), Option<std::string>>);
// A function cannot be stored by value, so it decays to a pointer.
static_assert(std::same_as<decltype(some(twice)), Option<Function>>);
static_assert(!std::copy_constructible<Option<std::unique_ptr<Int>>> &&
              std::move_constructible<Option<std::unique_ptr<Int>>>);

}  // namespace
