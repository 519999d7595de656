// The member and operator API that `std::optional` users expect, over every
// kind of element: a value type, a string, a move-only type, a type without a
// default constructor, a pointer-like type and a reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "optional/options.hpp"

// GCC 12 at -O3 loses track of the flag beside a union's value across a swap
// and warns that the value moved in may be uninitialised, as it does for
// std::optional; valgrind and the sanitizers find no such read here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

using options::none;
using options::Option;
using options::some;

using Int = std::int64_t;

// Runs one set of typed tests over six kinds of element, then plain tests for behaviour that
// depends on a particular element type. Each kind supplies `make` and `read`, and the `Vocabulary`
// fixture forwards to them, so a typed test speaks only of numbers, whether the element is an
// integer, a unique_ptr or a reference. Checks that not every element supports are chosen at
// compile time: ordering by the kind's `ordered` member, hashing by whether std::hash accepts the
// element. The helper types near the end count live objects or throw while being built, to show
// what an Option holds after each step.
struct NoDefault {
  explicit NoDefault(Int v) : v(v) {}
  Int v;
  std::string padding = "not trivially copyable";
  bool operator==(const NoDefault& other) const { return v == other.v; }
};

// Each kind builds the element standing for a number `n`, and reads it back;
// `ordered` when its elements are ordered as their numbers (a pointer's are
// not).
struct IntKind {
  static constexpr bool ordered = true;  // as the numbers are
  using Element = Int;
  static Int make(Int n) { return n; }
  static Int read(Int v) { return v; }
};
struct StringKind {
  // Holds while the numbers have equally many digits, as the 2 and 3 compared here do; as strings,
  // "10" sorts before "9".
  static constexpr bool ordered = true;  // as the numbers are
  using Element = std::string;
  static std::string make(Int n) { return std::to_string(n); }
  static Int read(const std::string& v) { return std::stoll(v); }
};
struct MoveOnlyKind {
  using Element = std::unique_ptr<Int>;
  static std::unique_ptr<Int> make(Int n) { return std::make_unique<Int>(n); }
  static Int read(const std::unique_ptr<Int>& v) { return *v; }
};
struct NoDefaultKind {
  using Element = NoDefault;
  static NoDefault make(Int n) { return NoDefault(n); }
  static Int read(const NoDefault& v) { return v.v; }
};
struct PointerLikeKind {
  using Element = options::Ref<Int>;
  static options::Ref<Int> make(Int n) { return options::makeRef<Int>(n); }
  static Int read(const options::Ref<Int>& v) { return *v; }
};
// Objects that outlive the test, for the references to refer to.
struct ReferenceKind {
  static constexpr bool ordered = true;  // as the numbers are
  using Element = Int&;
  // Returns the stored object itself, so a write through an Option<Int&> changes what a later
  // `make` of the same number reads. Numbers run from 0 to 5; `at` throws beyond that. The fixture
  // is new for each test, which restores the values.
  Int& make(Int n) { return objects.at(static_cast<std::size_t>(n)); }
  static Int read(Int v) { return v; }
  std::vector<Int> objects{0, 1, 2, 3, 4, 5};
};

template <class Kind>
class Vocabulary : public testing::Test {
 protected:
  using E = typename Kind::Element;
  // decltype(auto) keeps the Int& of ReferenceKind; plain auto would return a copy, and the Option
  // could not bind to it.
  decltype(auto) make(Int n) { return kind.make(n); }
  static Int read(const auto& v) { return Kind::read(v); }
  Kind kind;
};

using Kinds = testing::Types<IntKind, StringKind, MoveOnlyKind, NoDefaultKind, PointerLikeKind,
                             ReferenceKind>;
TYPED_TEST_SUITE(Vocabulary, Kinds);

TYPED_TEST(Vocabulary, AccessAndImplicitConstruction) {
  using E = typename TestFixture::E;
  // Copy-initialisation, so this compiles only if the conversion from an element is implicit.
  Option<E> full = this->make(1);
  Option<E> empty = std::nullopt;
  ASSERT_TRUE(full.has_value() && static_cast<bool>(full) && full.isSome());
  EXPECT_FALSE(empty.has_value() || static_cast<bool>(empty));
  EXPECT_EQ(this->read(*full), 1);
  EXPECT_EQ(this->read(full.value()), 1);
  EXPECT_EQ(this->read(full.get()), 1);
  EXPECT_EQ(std::addressof(*full), full.operator->());
  EXPECT_THROW((void)empty.value(), runtime::UnpackDefect);
  EXPECT_THROW((void)std::move(empty).value(), runtime::UnpackDefect);

  EXPECT_EQ(this->read(Option<E>(this->make(1)).value_or(this->make(2))), 1);
  EXPECT_EQ(this->read(Option<E>().value_or(this->make(2))), 2);

  *full = this->make(3);  // through the reference, for a reference
  EXPECT_EQ(this->read(*full), 3);
  full.get() = this->make(4);
  EXPECT_EQ(this->read(full.value()), 4);
}

TYPED_TEST(Vocabulary, ResetEmplaceSwap) {
  using E = typename TestFixture::E;
  Option<E> a = this->make(1);
  Option<E> b;
  // Only one side is full here, so the value has to change sides and leave the other empty; the
  // swap further down has both full.
  a.swap(b);
  EXPECT_FALSE(a);
  EXPECT_EQ(this->read(*b), 1);
  // Unqualified and without a using-declaration for std::swap, so the function is found through
  // its arguments' types.
  swap(a, b);
  EXPECT_EQ(this->read(*a), 1);
  EXPECT_FALSE(b);
  b = this->make(2);
  a.swap(b);
  EXPECT_EQ(this->read(*a), 2);
  EXPECT_EQ(this->read(*b), 1);

  a.reset();
  EXPECT_FALSE(a);
  EXPECT_EQ(this->read(a.emplace(this->make(4))), 4);
  // `b` holds 1 at this point, so the old element has to be replaced; the emplace on `a` above
  // starts from empty.
  EXPECT_EQ(this->read(b.emplace(this->make(5))), 5) << "over a held value";
  EXPECT_EQ(this->read(*b), 5);
  b = std::nullopt;
  EXPECT_TRUE(b.isNone());
}

TYPED_TEST(Vocabulary, MonadicMembers) {
  using E = typename TestFixture::E;
  Option<E> full = this->make(2);
  Option<E> empty;
  const auto number = [](const auto& v) { return TestFixture::read(v); };
  // The return type is spelled out because the two returns differ in type. An element of 2 gives
  // 3, and an element of 3 gives an empty option.
  const auto nextIfEven = [](const auto& v) -> Option<Int> {
    const Int n = TestFixture::read(v);
    if (n % 2 == 0) return n + 1;
    return std::nullopt;
  };
  EXPECT_EQ(full.transform(number), some<Int>(2));
  EXPECT_EQ(empty.transform(number), std::nullopt);
  // as_const selects the const form, which must leave `full` intact for the or_else below.
  EXPECT_EQ(std::as_const(full).and_then(nextIfEven), some<Int>(3));
  EXPECT_EQ(empty.and_then(nextIfEven), std::nullopt);
  EXPECT_EQ(Option<E>(this->make(3)).and_then(nextIfEven), std::nullopt);

  int calls = 0;
  const auto fallback = [&] {
    ++calls;
    return Option<E>(this->make(5));
  };
  // Moved because a move-only element could not be copied into the result. The fallback runs for
  // the empty option alone, hence one call in total.
  EXPECT_EQ(this->read(*std::move(empty).or_else(fallback)), 5);
  EXPECT_EQ(this->read(*std::move(full).or_else(fallback)), 2);
  EXPECT_EQ(calls, 1);
}

TYPED_TEST(Vocabulary, RangeOfZeroOrOne) {
  using E = typename TestFixture::E;
  Option<E> full = this->make(3);
  const Option<E> empty;
  Int sum = 0;
  int count = 0;
  // auto&& binds to whatever the iterator yields. The full option adds 3 in one step and the empty
  // one adds nothing, so the sum is 3 and the count 1.
  for (auto&& v : full) sum += this->read(v), ++count;
  for (auto&& v : empty) sum += this->read(v), ++count;
  EXPECT_EQ(sum, 3);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(std::ranges::distance(full), 1);
  EXPECT_TRUE(std::ranges::empty(empty));
  static_assert(std::ranges::contiguous_range<Option<E>> && std::ranges::view<Option<E>>);
  // Only a reference's elements outlive the Option.
  static_assert(std::ranges::borrowed_range<Option<E>> == std::is_reference_v<E>);
}

TYPED_TEST(Vocabulary, ComparisonsWithValuesAndNullopt) {
  using E = typename TestFixture::E;
  const Option<E> full = this->make(2);
  const Option<E> empty;
  // Refers to the element inside `full`. A unique_ptr compares by address, so a second `make(2)`
  // would not be equal to it.
  const auto& held = *full;
  EXPECT_TRUE(full == held && held == full);
  EXPECT_FALSE(empty == held || held == empty);
  EXPECT_TRUE(empty != held);
  EXPECT_TRUE(empty == std::nullopt && std::nullopt == empty);
  EXPECT_TRUE(full != std::nullopt && std::nullopt != full);
  EXPECT_TRUE(std::nullopt < full && full > std::nullopt && empty <= std::nullopt);

  using Plain = std::remove_cvref_t<E>;
  // Asks whether the kind declares `ordered` at all, not what its value is; the kinds without it
  // skip the block, which then need not compile for them.
  if constexpr (requires { TypeParam::ordered; }) {
    // Empty first, then by value.
    const Option<E> more = this->make(3);
    EXPECT_TRUE(empty < full && full < more && more > full && full >= full && empty <= empty);
    EXPECT_TRUE(std::is_lt(empty <=> full) && std::is_gt(more <=> full) &&
                std::is_eq(full <=> full));
    EXPECT_TRUE(empty < held && held > empty && full <= held && held >= full);
    EXPECT_TRUE(std::is_lt(empty <=> held) && std::is_eq(full <=> held));
  }
  // A hash of the held value; none for a reference, as the standard has
  // none for an optional reference.
  constexpr bool hashable =
      !std::is_reference_v<E> && std::is_default_constructible_v<std::hash<Plain>>;
  // A std::hash that is disabled for a type cannot be default constructed, so this shows at
  // compile time that an Option is hashable exactly when expected.
  static_assert(std::is_default_constructible_v<std::hash<Option<E>>> == hashable);
  if constexpr (hashable) {
    const std::hash<Option<E>> hash;
    EXPECT_EQ(hash(full), std::hash<Plain>{}(held));
    EXPECT_EQ(hash(empty), hash(Option<E>{}));
  }
}

TEST(Vocabulary, KeysOfSetsAndMaps) {
  // The two empty options are equal, so the set keeps one of them: four values go in and three
  // come out, the empty one first.
  const std::set<Option<Int>> ordered{some<Int>(2), none<Int>(), some<Int>(1), none<Int>()};
  EXPECT_EQ(std::vector<Option<Int>>(ordered.begin(), ordered.end()),
            (std::vector<Option<Int>>{none<Int>(), some<Int>(1), some<Int>(2)}));
  std::unordered_map<Option<std::string>, int> counts;
  for (const char* word : {"a", "b", "a"}) ++counts[Option<std::string>(word)];
  ++counts[std::nullopt];
  // `at` takes an Option<std::string>; the string here and the nullopt below convert to that key
  // implicitly.
  EXPECT_EQ(counts.at(std::string("a")), 2);
  EXPECT_EQ(counts.at(std::nullopt), 1);
  EXPECT_EQ(counts.size(), 3U);
}

TEST(Vocabulary, RvaluesGiveTheirValueUp) {
  auto held = some(std::make_unique<Int>(5));
  const std::unique_ptr<Int> taken = *std::move(held);
  EXPECT_EQ(*taken, 5);
  // Each step refills `held`, because the one before moved its pointer out. The numbers differ, so
  // a value left from an earlier step would show.
  held = std::make_unique<Int>(6);
  EXPECT_EQ(*std::move(held).value(), 6);
  held = std::make_unique<Int>(10);
  const std::unique_ptr<Int> got = std::move(held).get();
  EXPECT_EQ(*got, 10);
  held = std::make_unique<Int>(7);
  // The function takes its pointer by value, which compiles only if `map` on an rvalue passes the
  // element as an rvalue.
  EXPECT_EQ(std::move(held).map([](std::unique_ptr<Int> p) { return *p; }), some<Int>(7));
  held = std::make_unique<Int>(8);
  EXPECT_EQ(std::move(held).flatMap([](std::unique_ptr<Int> p) { return some<Int>(*p); }),
            some<Int>(8));
  held = std::make_unique<Int>(9);
  EXPECT_EQ(
      *std::move(held).transform([](std::unique_ptr<Int>&& p) { return std::move(p); }).value(), 9);
  auto text = some<std::string>("long enough not to be stored in place");
  const std::string moved = std::move(text).value_or("");
  EXPECT_EQ(moved, "long enough not to be stored in place");
}

TEST(Vocabulary, ConversionsBetweenOptionsAndStdOptional) {
  const Option<int> small = 5;
  const Option<Int> wide = small;
  EXPECT_EQ(wide, some<Int>(5));
  EXPECT_EQ(Option<Int>(Option<int>{}), std::nullopt);
  Option<std::string> text = Option<const char*>("abc");
  EXPECT_EQ(text, some<std::string>("abc"));
  text = Option<const char*>();
  EXPECT_EQ(text, std::nullopt);

  const std::optional<Int> standard = wide;
  EXPECT_EQ(standard, std::optional<Int>(5));
  EXPECT_EQ(std::optional<Int>(none<Int>()), std::nullopt);
  // Changes the wrapper and the element type in one conversion, from int to Int.
  const Option<Int> back = std::optional<int>(6);
  EXPECT_EQ(back, some<Int>(6));
  EXPECT_EQ(Option<Int>(std::optional<Int>()), std::nullopt);
  EXPECT_TRUE(back == std::optional<Int>(6) && std::optional<Int>(6) == back);
  EXPECT_TRUE(none<Int>() == std::optional<Int>() && std::optional<Int>() == none<Int>());
  EXPECT_TRUE(back != std::optional<Int>() && none<Int>() != std::optional<Int>(6));
  auto owner = std::make_unique<Int>(7);
  // The pointer moves from `owner` into an Option and from there into the std::optional; a copy at
  // either step would not compile. The two stars below unwrap the optional, then the pointer.
  std::optional<std::unique_ptr<Int>> moved = Option<std::unique_ptr<Int>>(std::move(owner));
  EXPECT_EQ(**moved, 7);

  // An Option of an Option holds the inner one, full or empty.
  const Option<Option<Int>> nested = none<Int>();
  EXPECT_TRUE(nested.isSome() && nested->isNone());
}

TEST(Vocabulary, PointerLikeValuesFromNullAreEmpty) {
  Int x = 1;
  Option<Int*> pointer = &x;
  EXPECT_TRUE(pointer && *pointer == &x);
  pointer = nullptr;
  EXPECT_TRUE(pointer.isNone());
  EXPECT_TRUE(Option<Int*>(nullptr).isNone());
  // in_place builds the element directly. A null result from `transform` becomes an empty option,
  // where `map` asserts.
  EXPECT_TRUE(
      Option<Int*>(std::in_place, &x).transform([](Int*) -> Int* { return nullptr; }).isNone());
  EXPECT_THROW((void)some<Int>(1).map([](Int) -> Int* { return nullptr; }),
               runtime::AssertionDefect)
      << "map builds with some, and keeps its assertion";
}

TEST(Vocabulary, ReferencesRebind) {
  Int first = 1;
  Int second = 2;
  Option<Int&> ref = first;
  ref = second;
  EXPECT_EQ(first, 1) << "assignment rebinds, never assigns through";
  *ref = 3;
  EXPECT_EQ(second, 3);
  // Takes over the object `ref` refers to, not a link to `ref` itself, so `view` stays full after
  // the reset below.
  Option<const Int&> view = ref;
  EXPECT_EQ(&*view, &second);
  ref.reset();
  EXPECT_TRUE(ref.isNone() && view.isSome());
  EXPECT_EQ(ref.value_or(9), 9);
  Int third = 3;
  // `second` became 3 through `*ref`, and `third` is another object that also holds 3, so equality
  // here goes by value and not by address.
  EXPECT_TRUE(view == Option<const Int&>(third)) << "compares the objects";
  // The declared Int& return makes the result an Option<Int&>, whose `get` yields `first` itself;
  // without it the lambda would return a copy.
  EXPECT_EQ(&some<Int>(4).transform([&](Int) -> Int& { return first; }).get(), &first);
  // A temporary Int would be gone at the end of the statement, leaving the reference with nothing
  // to refer to.
  static_assert(!std::is_constructible_v<Option<const Int&>, Int>, "would dangle");
  static_assert(!std::is_constructible_v<Option<Int&>, const Int&>);
}

// Counts the live objects, so a leak or a double destruction shows.
struct Counted {
  // The parameter hides the member of the same name, so `++live` raises the caller's counter and
  // not the pointer. That counter must outlive the object, whose destructor writes to it.
  explicit Counted(Int v, int& live) : v(v), live(&live) { ++live; }
  // The declared copy operations and destructor suppress the implicit moves, so moving a Counted
  // also copies it and raises the count until the source is destroyed.
  Counted(const Counted& other) : v(other.v), live(other.live) { ++*live; }
  // Assignment creates no object, so the count stays as it is.
  Counted& operator=(const Counted& other) = default;
  ~Counted() { --*live; }
  Int v;
  int* live;
};

// Fails to build on demand, to see what an Option is left holding.
struct Fragile {
  explicit Fragile(bool fail) {
    if (fail) throw std::runtime_error("no");
  }
};
// The two texts tell a default-constructed object from a built one, so the test sees which of them
// it was given.
struct FragileWithDefault {
  FragileWithDefault() noexcept = default;
  explicit FragileWithDefault(bool fail) : text("built") {
    if (fail) throw std::runtime_error("no");
  }
  std::string text = "default";
};

TEST(Vocabulary, ElementsAliveOnlyWhenFull) {
  int live = 0;
  {
    Option<Counted> a(std::in_place, 1, live);
    Option<Counted> b = a;
    EXPECT_EQ(live, 2);
    b = Option<Counted>{};
    EXPECT_EQ(live, 1);
    // Fills `b` again, making two live objects; the reset takes one away, and the swap then hands
    // the other to `a`, leaving `b` empty with a count of 1.
    b = a;
    a.reset();
    a.swap(b);
    EXPECT_EQ(live, 1);
    b.emplace(2, live);
    // `a` held 1 and `b` holds 2, so this replaces a held value and the count stays at 2.
    a = b;
    EXPECT_EQ(a->v, 2);
    EXPECT_EQ(live, 2);
  }
  EXPECT_EQ(live, 0);
}

TEST(Vocabulary, FailedEmplaceLeavesEmpty) {
  Option<Fragile> fragile(std::in_place, false);
  // The element held before is not kept or restored when the new one fails to build; the option
  // ends up empty.
  EXPECT_THROW(fragile.emplace(true), std::runtime_error);
  EXPECT_TRUE(fragile.isNone());
  Option<FragileWithDefault> kept(std::in_place, false);
  EXPECT_THROW(kept.emplace(true), std::runtime_error);
  EXPECT_TRUE(kept.isNone());
  EXPECT_EQ(kept.get(FragileWithDefault()).text, "default");
  // A failed emplace does not spoil the option: the next one fills it as usual.
  EXPECT_EQ(kept.emplace(false).text, "built");
}

}  // namespace
