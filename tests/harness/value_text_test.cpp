// The text of an operand's value in a failed check's line.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "harness/basics/traits.hpp"
#include "harness/value_buffer.hpp"
#include "optional/options.hpp"

namespace {

using unittest::detail::valueText;

// The enum has no stream operator or name table, so its text is the underlying number. The 8-bit
// underlying type must not turn that number into a character.
enum class Colour : std::uint8_t { red = 2 };
// The underlying type is char, but the expected text is the number 97 and not the letter.
enum class Letter : char { a = 'a' };
// This is written as 1 and not as "true": an enum over bool follows the enum rule, not the one for
// bool.
enum class Flag : bool { on = true };
struct Streamed {
  int n;
};
// Being in the same namespace as Streamed, this operator is found by argument-dependent lookup
// from inside the harness templates. It is the only text form that Streamed has.
std::ostream& operator<<(std::ostream& out, const Streamed& s) {
  return out << "Streamed " << s.n;
}
// With neither a stream operator nor described fields, this type reaches the fallback text.
struct Opaque {};
struct Item {
  std::string name;
  std::int64_t price = 0;
};
OPTIONS_TYPE_NAME(Item);
// The description lists the fields in the order in which the text shows them, so an Item of "tea"
// and 3 becomes (name: "tea", price: 3).
OPTIONS_FIELDS(Item, name, price);
// Fields of standard types, which an Option's text form writes too.
struct Basket {
  std::vector<std::string> items;
  bool operator==(const Basket&) const = default;
};
OPTIONS_TYPE_NAME(Basket);
OPTIONS_FIELDS(Basket, items);
struct Prices {
  // There is no equality operator here, so the rows that use Prices also show that a text form
  // does not require one.
  std::map<std::string, int> prices;
};
OPTIONS_TYPE_NAME(Prices);
OPTIONS_FIELDS(Prices, prices);
struct Pairs {
  // Both members mix types, so one value passes through the number, character and string rules at
  // two levels of nesting.
  std::pair<int, char> pair;
  std::tuple<double, std::string> tuple;
};
OPTIONS_TYPE_NAME(Pairs);
OPTIONS_FIELDS(Pairs, pair, tuple);
/// Fields described by hand, with a name that is a view.
struct Point {
  int x = 0;
};
// This does by hand what OPTIONS_FIELDS does for the other types: it calls the visitor with a name
// and a value per field. A field that is not passed to the visitor would be absent from the text.
[[maybe_unused]] constexpr void optionsForEachField(const Point& self, auto&& visit) {
  visit(std::string_view("x"), self.x);
}
// Only the address of this function is used, to get a function pointer operand; it is not called.
int answer(int) {
  return 42;
}

// The operand is a label for the failure message. The two texts are std::string rather than C
// strings, so a value with a null byte inside is compared over its full length.
struct Row {
  const char* operand;
  std::string text;
  std::string expected;
};

// A string or character that is itself the operand appears bare, without quotes or escapes. The
// same value inside an Option or a described type is quoted, as the rows for those show.
TEST(ValueText, FollowsTheOperandsType) {
  const std::string text = "as it is";
  // The pointer needs its declared type: a bare nullptr is a type of its own and has a separate
  // row.
  const char* noText = nullptr;
  // Its address changes from run to run, so the pointer rows compare only the first two
  // characters, "0x".
  int target = 0;
  // A whole floating-point value keeps ".0" to stay apart from an integer, but a text with an
  // exponent, such as 1e+20, gets no such ending. The float rows would fail if the value were
  // widened first, because 0.1f as a double has the digits 0.10000000149011612.
  const Row rows[] = {
      {"int64 -7", valueText(std::int64_t{-7}), "-7"},
      {"uint8 200", valueText(std::uint8_t{200}), "200"},
      {"true", valueText(true), "true"},
      {"false", valueText(false), "false"},
      {"char", valueText('x'), "x"},
      {"string", valueText(text), "as it is"},
      {"string with a null byte", valueText(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {"string_view", valueText(std::string_view("a \"view\"")), "a \"view\""},
      {"literal", valueText("a literal"), "a literal"},
      {"null char pointer", valueText(noText), "nil"},
      {"Option of text", valueText(options::some<std::string>("a")), "Some(\"a\")"},
      {"empty Option", valueText(options::none<std::int64_t>()), "None[int]"},
      {"double", valueText(2.5), "2.5"},
      // The float's own shortest text, not the widened double's digits.
      {"float 0.1", valueText(0.1f), "0.1"},
      {"float 1e-45", valueText(1e-45f), "1e-45"},
      {"float 16777216", valueText(16777216.0f), "16777216.0"},
      {"negative whole double", valueText(-2.0), "-2.0"},
      {"double 1e+20", valueText(1e20), "1e+20"},
      {"long double 0.5", valueText(0.5L), "0.5"},
      {"enum", valueText(Colour::red), "2"},
      {"enum of char", valueText(Letter::a), "97"},
      {"enum of bool", valueText(Flag::on), "1"},
      {"nullptr", valueText(nullptr), "nil"},
      {"null int pointer", valueText(static_cast<int*>(nullptr)), "nil"},
      {"int pointer", valueText(&target).substr(0, 2), "0x"},
      {"function pointer", valueText(&answer).substr(0, 2), "0x"},
      {"streamed", valueText(Streamed{3}), "Streamed 3"},
      {"no text form", valueText(Opaque{}), "(no text form)"},
      {"fields", valueText(Item{"tea", 3}), "(name: \"tea\", price: 3)"},
      {"fields by hand", valueText(Point{2}), "(x: 2)"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected) << "row: " << row.operand;
}

TEST(ValueText, ShowsStandardTypesWithTheirElementsQuoted) {
  // An array of int is shown as a list, whereas the string literal in the test above, also an
  // array, is shown as text.
  const int builtIn[] = {1, 2};
  const char* noText = nullptr;
  // The span row only views this vector, so the vector has to stay alive while the table is built.
  const std::vector<int> numbers{1, 2, 3};
  // Elements are quoted and escaped, unlike a lone operand, so that a comma or space inside a text
  // cannot be taken for a separator. The set shows sorted order, 1 before 3, whatever order it was
  // given. The unordered map holds one entry because the order of several would be unspecified. An
  // empty std::optional reads "nullopt", while an empty Option names its element type.
  const Row rows[] = {
      {"vector", valueText(numbers), "[1, 2, 3]"},
      {"empty vector", valueText(std::vector<int>{}), "[]"},
      {"array of texts", valueText(std::array<std::string, 2>{"a b", "\"q\""}),
       "[\"a b\", \"\\\"q\\\"\"]"},
      {"list of characters", valueText(std::list<char>{'x', '\n'}), "['x', '\\n']"},
      {"deque of doubles", valueText(std::deque<double>{1.0, -0.5}), "[1.0, -0.5]"},
      {"set", valueText(std::set<int>{3, 1}), "[1, 3]"},
      {"span", valueText(std::span<const int>(numbers)), "[1, 2, 3]"},
      {"built-in array", valueText(builtIn), "[1, 2]"},
      {"views and C strings", valueText(std::vector<const char*>{"v", noText}), "[\"v\", nil]"},
      {"nested", valueText(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]"},
      {"map", valueText(std::map<std::string, int>{{"k", 1}, {"l", 2}}), "{\"k\": 1, \"l\": 2}"},
      {"unordered map", valueText(std::unordered_map<int, bool>{{1, true}}), "{1: true}"},
      {"pair", valueText(std::pair<int, std::string>{1, "x"}), "(1, \"x\")"},
      {"tuple", valueText(std::tuple<int, std::string_view, char>{1, "x", 'c'}), "(1, \"x\", 'c')"},
      {"full optional", valueText(std::optional<std::string>("y")), "\"y\""},
      {"empty optional", valueText(std::optional<int>{}), "nullopt"},
      {"variant", valueText(std::variant<int, std::string>{"v"}), "\"v\""},
      {"Options in a vector", valueText(std::vector{options::some(1), options::none<int>()}),
       "[Some(1), None[int32]]"},
      {"fields in a vector", valueText(std::vector{Item{"a", 1}}), "[(name: \"a\", price: 1)]"},
      {"vector in a pair", valueText(std::pair{numbers, 'c'}), "([1, 2, 3], 'c')"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected) << "row: " << row.operand;
}

// Every family of value texts inside an Option: its value line, `toString`
// and `<<` alike.
TEST(ValueText, ShowsEveryFamilyInsideAnOption) {
  using options::none;
  using options::some;
  // This is the third way to a text, beside `valueText` and `options::toString`. The rows below
  // alternate between the three.
  const auto streamed = [](const auto& opt) {
    std::ostringstream out;
    out << opt;
    return out.str();
  };
  // A null C string given to `options::option` makes an empty Option, so the row expects
  // None[cstring] and not a Some that holds nil.
  const char* noText = nullptr;
  // The reference row binds an Option to this string, so it must outlive the table's construction.
  const std::string text = "a";
  // A full Option shows its value and an empty one the name of its element type, built up from
  // nested names: a vector of int64 gives seq[int], and a plain int gives int32. An enum without a
  // name leaves just "None". A Some around an empty std::optional is still full, hence
  // Some(nullopt).
  const Row rows[] = {
      {"vector", valueText(some(std::vector<std::int64_t>{1, 2})), "Some([1, 2])"},
      {"empty vector Option", valueText(none<std::vector<std::int64_t>>()), "None[seq[int]]"},
      {"set of texts", options::toString(some(std::set<std::string>{"a"})), "Some([\"a\"])"},
      {"map", streamed(some(std::map<std::string, int>{{"k", 1}})), "Some({\"k\": 1})"},
      {"empty map Option", valueText(none<std::map<std::string, int>>()),
       "None[map[string, int32]]"},
      {"tuple", valueText(some(std::tuple<int, std::string>{1, "x"})), "Some((1, \"x\"))"},
      {"empty pair Option", streamed(none<std::pair<std::int64_t, char>>()), "None[(int, char)]"},
      {"optional", valueText(some(std::optional<std::string>("y"))), "Some(\"y\")"},
      {"empty optional", valueText(some(std::optional<int>())), "Some(nullopt)"},
      {"empty optional Option", valueText(none<std::optional<int>>()), "None[optional[int32]]"},
      {"variant", streamed(some(std::variant<int, std::string>(3))), "Some(3)"},
      {"empty variant Option", valueText(none<std::variant<int, std::string>>()),
       "None[variant[int32, string]]"},
      {"C string", valueText(some<const char*>("a\tb")), "Some(\"a\\tb\")"},
      {"null C string", valueText(options::option(noText)), "None[cstring]"},
      {"string view", valueText(none<std::string_view>()), "None[string_view]"},
      {"fields", valueText(some(Basket{{"a"}})), "Some((items: [\"a\"]))"},
      {"reference", valueText(options::Option<const std::string&>(text)), "Some(\"a\")"},
      {"empty reference", options::toString(options::Option<int&>()), "None[int32]"},
      {"element without a text form of its own", valueText(some(Colour::red)), "Some(2)"},
      {"empty, without", valueText(none<Colour>()), "None"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected) << "row: " << row.operand;
}

// A value line and an Option's text form of the same value never differ.
TEST(ValueText, MatchesTheTextFormInsideAnOption) {
  // The wrapper adds five characters in front and one behind, six in all. For -2.0 the full text
  // "Some(-2.0)" has 10 characters, so 4 are taken from position 5. An Option as the value loses
  // only its outer layer.
  const auto inside = [](const auto& value) {
    const std::string text = options::toString(options::some(value));
    return text.substr(5, text.size() - 6);  // "Some(" ... ")"
  };
  // The expected side is computed, so these rows prove agreement and not a particular spelling;
  // the literal texts are in the tests above. A bare string or character has no row, because
  // outside an Option it is written without quotes and the two texts differ by design.
  const Row rows[] = {
      {"negative whole double", valueText(-2.0), inside(-2.0)},
      {"float", valueText(0.1f), inside(0.1f)},
      {"integer", valueText(std::int64_t{-7}), inside(std::int64_t{-7})},
      {"fields", valueText(Item{"tea\t", 3}), inside(Item{"tea\t", 3})},
      {"Option", valueText(options::some(5)), inside(options::some(5))},
      {"vector of texts", valueText(Basket{{"a b", "c"}}), inside(Basket{{"a b", "c"}})},
      {"map", valueText(Prices{{{"tea", 3}}}), inside(Prices{{{"tea", 3}}})},
      {"pair and tuple", valueText(Pairs{{1, 'x'}, {2.0, "y"}}),
       inside(Pairs{{1, 'x'}, {2.0, "y"}})},
      {"vector", valueText(std::vector<char>{'a'}), inside(std::vector<char>{'a'})},
      {"optional", valueText(std::optional<std::string>("y")),
       inside(std::optional<std::string>("y"))},
      {"variant", valueText(std::variant<int, std::string>("v")),
       inside(std::variant<int, std::string>("v"))},
  };
  for (const Row& row : rows) EXPECT_EQ(row.text, row.expected) << "row: " << row.operand;
}

// The check path's own type properties answer as the standard library's
// for every kind of operand type, qualified or not.
template <class T>
constexpr bool samePropertiesAs() {
  namespace d = unittest::detail;
  // Each property is compared with its standard counterpart, and one disagreement makes the whole
  // result false. Type transformations are compared by the type they produce.
  return d::isIntegral<T> == std::is_integral_v<T> &&
         d::isFloatingPoint<T> == std::is_floating_point_v<T> &&
         d::isArithmetic<T> == std::is_arithmetic_v<T> && d::isSigned<T> == std::is_signed_v<T> &&
         d::isScalar<T> == std::is_scalar_v<T> && d::isPointer<T> == std::is_pointer_v<T> &&
         d::isArray<T> == std::is_array_v<T> && d::isClass<T> == std::is_class_v<T> &&
         d::isEnum<T> == std::is_enum_v<T> && d::isNullPointer<T> == std::is_null_pointer_v<T> &&
         d::isFunction<T> == std::is_function_v<T> &&
         d::isLvalueReference<T> == std::is_lvalue_reference_v<T> &&
         std::is_same_v<d::RemoveCvref<T>, std::remove_cvref_t<T>> &&
         std::is_same_v<d::RemoveReference<T>, std::remove_reference_t<T>> &&
         std::is_same_v<d::RemoveCv<T>, std::remove_cv_t<T>> &&
         std::is_same_v<d::RemoveExtent<T>, std::remove_extent_t<T>> &&
         std::is_same_v<d::RemovePointer<T>, std::remove_pointer_t<T>>;
}
// The fold gives a single bool for the whole list. To find which type disagrees, assert
// `samePropertiesAs` for one type at a time.
template <class... Types>
constexpr bool allSamePropertiesAs = (samePropertiesAs<Types>() && ...);
// The list includes the cases that simple implementations miss: a member pointer and nullptr_t are
// scalars but not pointers, a noexcept function type is distinct from the plain one, an array of
// unknown bound still has an extent to remove, and const on a pointer is not const on what it
// points to.
static_assert(allSamePropertiesAs<
              bool, char, signed char, unsigned char, wchar_t, char8_t, char16_t, char32_t, short,
              unsigned short, int, unsigned, long, unsigned long, long long, unsigned long long,
              const int, volatile long, const volatile unsigned char, float, const double,
              long double, Colour, const Letter, Flag, Item, const Item, std::string, int*,
              const char*, int* const, void (*)(), void(), void() noexcept, int Item::*,
              std::int64_t Item::*const, std::nullptr_t, const std::nullptr_t, int&, const int&,
              int&&, int[3], const char[4], int[], void, const void>);

// Agreement is what counts, so a pair that does not convert is as useful as one that does.
template <class From, class To>
constexpr bool sameConversion =
    unittest::detail::isConvertible<From, To> == std::is_convertible_v<From, To>;
// Among the pairs that must not convert are std::optional to bool, whose operator is explicit, a
// scoped enum to int, and void to a pointer, where no value exists to convert from. The array
// reference converts through decay to a pointer.
static_assert(sameConversion<const char*, const char*> && sameConversion<char*, const char*> &&
              sameConversion<const char (&)[4], const char*> &&
              sameConversion<const std::string&, const char*> &&
              sameConversion<std::string, bool> && sameConversion<int, bool> &&
              sameConversion<std::optional<int>, bool> && sameConversion<Colour, int> &&
              sameConversion<std::size_t, std::size_t> && sameConversion<void, const char*> &&
              sameConversion<const char*, std::string>);
}  // namespace
