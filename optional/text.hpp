// The quoted text of element values and the names of element types.
//
// `addQuoted` writes a value the way it appears inside "Some(...)": numbers
// as digits, strings between double quotes with their control bytes escaped,
// user types as "(field: value, ...)", and standard containers as "[1, 2]",
// {"k": 1} and (1, "x"). `typeName<T>` is the fixed name
// that "None[...]" shows; it comes from the type alone, never from a field or
// member function that happens to be called `name`.
//
// A user type declares both once, beside the type, in its own namespace
// (an unnamed one works too):
//
//   namespace shop {
//   struct Item {
//     std::string name;
//     std::int64_t price = 0;
//   };
//   OPTIONS_TYPE_NAME(Item);            // typeName<Item> == "Item"
//   OPTIONS_FIELDS(Item, name, price);  // (name: "tea", price: 3)
//   }  // namespace shop
//
// The macros only define the two functions that this header finds by
// argument-dependent lookup, so they may also be written by hand:
//
//   constexpr std::string_view optionsTypeName(options::TypeTag<Item>) { return "Item"; }
//   constexpr void optionsForEachField(const Item& self, auto&& visit) {
//     visit("name", self.name);
//     visit("price", self.price);
//   }
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace options {

namespace detail {
/// For every byte, what follows the backslash of its escape: a letter of its
/// own (`a` for 7, `"` for the double quote, ...), `x` for the hexadecimal
/// form, or 0 for a byte that stands for itself (printable ASCII). One
/// lookup per byte.
inline constexpr std::array<char, 256> escapeLetters = [] {
  std::array<char, 256> letters{};
  for (std::size_t byte = 0; byte < letters.size(); ++byte)
    letters[byte] = byte >= 32 && byte <= 126 ? '\0' : 'x';
  constexpr std::pair<unsigned char, char> ownLetters[] = {
      {7, 'a'},  {8, 'b'},  {9, 't'},   {10, 'n'},    {11, 'v'},   {12, 'f'},
      {13, 'c'}, {27, 'e'}, {'"', '"'}, {'\'', '\''}, {'\\', '\\'}};
  for (const auto& [byte, letter] : ownLetters) letters[byte] = letter;
  return letters;
}();
}  // namespace detail

/// Appends byte `c` in escaped form: `\a \b \t \n \v \f \c \e \" \' \\` for
/// their bytes, printable ASCII as itself, any other byte as `\xHH`.
constexpr void addEscapedChar(std::string& dest, unsigned char c) {
  const char letter = detail::escapeLetters[c];
  if (letter == '\0') {
    dest += static_cast<char>(c);
    return;
  }
  dest += '\\';
  dest += letter;
  if (letter != 'x') return;
  constexpr std::string_view hexDigits = "0123456789ABCDEF";
  dest += hexDigits[c >> 4];
  dest += hexDigits[c & 0xF];
}

/// Appends byte `c` in escaped form; see the unsigned overload.
constexpr void addEscapedChar(std::string& dest, char c) {
  addEscapedChar(dest, static_cast<unsigned char>(c));
}

namespace detail {
/// Integer types written as numbers; `bool` and `char` have texts of their own.
template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

/// Byte strings.
template <class T>
concept Text = std::same_as<T, std::string> || std::same_as<T, std::string_view>;
}  // namespace detail

/// How `addQuoted` writes a `T`: a specialisation with
/// `static void add(std::string& dest, const T& value)`. Users normally
/// declare fields with OPTIONS_FIELDS instead of specialising this.
template <class T>
struct Quoted;

/// Types that `addQuoted` can write.
template <class T>
concept Quotable = requires(std::string& dest, const T& value) {
  Quoted<T>::add(dest, value);
};

/// Appends the quoted text of `value` to `dest`.
template <Quotable T>
constexpr void addQuoted(std::string& dest, const T& value) {
  Quoted<T>::add(dest, value);
}

/// Integers: decimal digits, "-" before negative values.
template <detail::Integer T>
struct Quoted<T> {
  static constexpr void add(std::string& dest, T value) {
    // Work on the magnitude as unsigned, so the lowest value has one too.
    using Magnitude = std::make_unsigned_t<T>;
    auto magnitude = static_cast<Magnitude>(value);
    if (value < 0) {
      dest += '-';
      magnitude = static_cast<Magnitude>(Magnitude{0} - magnitude);
    }
    std::array<char, std::numeric_limits<Magnitude>::digits10 + 1> digits{};
    auto first = digits.end();
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude = static_cast<Magnitude>(magnitude / 10);
    } while (magnitude != 0);
    dest += std::string_view(first, digits.end());
  }
};

template <>
struct Quoted<bool> {
  static constexpr void add(std::string& dest, bool value) { dest += value ? "true" : "false"; }
};

/// A character: between apostrophes, escaped.
template <>
struct Quoted<char> {
  static constexpr void add(std::string& dest, char value) {
    dest += '\'';
    addEscapedChar(dest, value);
    dest += '\'';
  }
};

/// Floating point: the shortest text that reads back as the same value,
/// with ".0" on whole numbers so they still read as floating point.
template <std::floating_point T>
struct Quoted<T> {
  static void add(std::string& dest, T value) {
    std::array<char, 64> text{};
    const auto end = std::to_chars(text.begin(), text.end(), value).ptr;
    const std::string_view written(text.begin(), end);
    dest += written;
    if (written.find_first_not_of("-0123456789") == std::string_view::npos) dest += ".0";
  }
};

/// Text, taken as bytes: between double quotes, bytes from 128 up unchanged
/// (so UTF-8 passes through), every other byte escaped.
template <detail::Text T>
struct Quoted<T> {
  static constexpr void add(std::string& dest, std::string_view text) {
    dest += '"';
    // Bytes that stand for themselves are appended a run at a time.
    auto run = text.begin();
    for (auto at = text.begin(); at != text.end(); ++at) {
      const auto byte = static_cast<unsigned char>(*at);
      if (byte >= 128 || detail::escapeLetters[byte] == '\0') continue;
      dest.append(run, at);
      addEscapedChar(dest, byte);
      run = at + 1;
    }
    dest.append(run, text.end());
    dest += '"';
  }
};

namespace detail {
/// Accepts any field; only used to ask whether a type describes its fields.
struct AnyFieldVisitor {
  template <class V>
  constexpr void operator()(std::string_view /*field*/, const V& /*value*/) const noexcept {}
};
}  // namespace detail

/// Types whose fields were declared with OPTIONS_FIELDS (or by hand).
template <class T>
concept DescribesFields = requires(const T& value) {
  optionsForEachField(value, detail::AnyFieldVisitor{});
};

/// Described types: "(" then "field: value" joined by ", ", then ")".
template <DescribesFields T>
struct Quoted<T> {
  static constexpr void add(std::string& dest, const T& value) {
    dest += '(';
    bool first = true;
    optionsForEachField(value, [&](std::string_view field, const auto& fieldValue) {
      if (!first) dest += ", ";
      first = false;
      dest += field;
      dest += ": ";
      addQuoted(dest, fieldValue);
    });
    dest += ')';
  }
};

namespace detail {
/// Writes `open`, each element's quoted text joined by ", ", then `close`.
template <class Elements, class Write>
constexpr void addJoined(std::string& dest, char open, const Elements& elements, char close,
                         Write&& write) {
  dest += open;
  bool first = true;
  for (const auto& element : elements) {
    if (!first) dest += ", ";
    first = false;
    write(element);
  }
  dest += close;
}

}  // namespace detail

template <class T>
class Option;

namespace detail {
template <class T>
inline constexpr bool isOptionTemplate = false;
template <class T>
inline constexpr bool isOptionTemplate<Option<T>> = true;

/// `std::optional` and its like, by shape: a value or none. `Option` has a
/// text form of its own.
template <class T>
concept OptionalShaped = !isOptionTemplate<T> && requires(const T& value) {
  typename T::value_type;
  { value.has_value() } -> std::same_as<bool>;
  *value;
};

/// `std::variant` and its like, by shape: one of several alternatives.
template <class T>
concept VariantShaped = requires(const T& value) {
  { value.index() } -> std::convertible_to<std::size_t>;
  { value.valueless_by_exception() } -> std::same_as<bool>;
};

/// A map's elements: key and mapped value.
template <class T>
concept QuotableMap = !DescribesFields<T> && requires(const T& value) {
  typename T::key_type;
  typename T::mapped_type;
  value.begin()->first;
}
&&Quotable<typename T::key_type>&& Quotable<typename T::mapped_type>;

/// A sequence of quotable elements other than text.
template <class T>
concept QuotableSequence = !Text<T> && !QuotableMap<T> && !DescribesFields<T> &&
                           !isOptionTemplate<T> && !OptionalShaped<T> && requires(const T& value) {
  value.begin() != value.end();
  requires Quotable<std::remove_cvref_t<decltype(*value.begin())>>;
};
}  // namespace detail

// Standard containers, as a failed check's value line shows them too:
// sequences as "[1, 2]", maps as {"k": 1}, pairs and tuples as (1, "x").

template <detail::QuotableSequence T>
struct Quoted<T> {
  static constexpr void add(std::string& dest, const T& value) {
    detail::addJoined(dest, '[', value, ']',
                      [&](const auto& element) { addQuoted(dest, element); });
  }
};

template <detail::QuotableMap T>
struct Quoted<T> {
  static constexpr void add(std::string& dest, const T& value) {
    detail::addJoined(dest, '{', value, '}', [&](const auto& element) {
      addQuoted(dest, element.first);
      dest += ": ";
      addQuoted(dest, element.second);
    });
  }
};

template <Quotable... Elements>
struct Quoted<std::tuple<Elements...>> {
  static constexpr void add(std::string& dest, const std::tuple<Elements...>& value) {
    dest += '(';
    std::apply(
        [&](const auto&... elements) {
          bool first = true;
          ((dest += first ? "" : ", ", first = false, addQuoted(dest, elements)), ...);
        },
        value);
    dest += ')';
  }
};

template <Quotable First, Quotable Second>
struct Quoted<std::pair<First, Second>> {
  static constexpr void add(std::string& dest, const std::pair<First, Second>& value) {
    dest += '(';
    addQuoted(dest, value.first);
    dest += ", ";
    addQuoted(dest, value.second);
    dest += ')';
  }
};

/// A C string: as text, "nil" for the null pointer.
template <class T>
requires std::same_as<T, const char*> || std::same_as<T, char*>
struct Quoted<T> {
  static constexpr void add(std::string& dest, const char* text) {
    if (text == nullptr) {
      dest += "nil";
    } else {
      Quoted<std::string_view>::add(dest, text);
    }
  }
};

/// A `std::optional`: its value, or "nullopt", as a failed check's value
/// line shows it.
template <detail::OptionalShaped T>
requires Quotable<typename T::value_type>
struct Quoted<T> {
  static constexpr void add(std::string& dest, const T& value) {
    if (value.has_value()) {
      addQuoted(dest, *value);
    } else {
      dest += "nullopt";
    }
  }
};

/// A `std::variant`: the value it holds, or "valueless".
template <template <class...> class Variant, class... Alternatives>
requires detail::VariantShaped<Variant<Alternatives...>> &&
    (Quotable<Alternatives>&&...) struct Quoted<Variant<Alternatives...>> {
  static void add(std::string& dest, const Variant<Alternatives...>& value) {
    if (value.valueless_by_exception()) {
      dest += "valueless";
      return;
    }
    visit([&](const auto& held) { addQuoted(dest, held); }, value);
  }
};

/// Names the type `T` in the type-name hook, `optionsTypeName`.
template <class T>
struct TypeTag {};

/// Types that declared their name with OPTIONS_TYPE_NAME (or by hand).
template <class T>
concept DeclaresTypeName = requires {
  { optionsTypeName(TypeTag<T>{}) } -> std::convertible_to<std::string_view>;
};

/// The names of the library's own element types; see `TypeName`.
template <class T>
struct BuiltinTypeName;

/// The name of `T` in the text of an empty value, as `value`. A declared
/// name comes first; otherwise the built-in one. Specialise this for a type
/// whose namespace you cannot add the hook to.
template <class T>
struct TypeName;

template <DeclaresTypeName T>
struct TypeName<T> {
  static constexpr std::string_view value = optionsTypeName(TypeTag<T>{});
};

namespace detail {
/// Types named by the library rather than by a declaration.
template <class T>
concept UsesBuiltinName = !DeclaresTypeName<T> && requires {
  BuiltinTypeName<T>::value;
};
}  // namespace detail

template <detail::UsesBuiltinName T>
struct TypeName<T> {
  static constexpr std::string_view value = BuiltinTypeName<T>::value;
};

/// Types with a name for the text form.
template <class T>
concept HasTypeName = requires {
  TypeName<T>::value;
};

/// The name of `T` in the text of an empty value.
template <HasTypeName T>
inline constexpr std::string_view typeName = TypeName<T>::value;

namespace detail {

/// The characters of `Parts` one after the other, fixed at compile time.
template <const std::string_view&... Parts>
inline constexpr auto joinedChars = [] {
  std::array<char, (Parts.size() + ...)> chars{};
  auto next = chars.begin();
  ((next = std::copy(Parts.begin(), Parts.end(), next)), ...);
  return chars;
}();

/// `Parts` joined into one text with static storage, for composed names.
template <const std::string_view&... Parts>
inline constexpr std::string_view joined{joinedChars<Parts...>.data(),
                                         joinedChars<Parts...>.size()};

/// "int", "int8" .. "int32", "uint", "uint8" .. "uint32": the 64-bit size
/// carries no suffix.
template <Integer T>
constexpr std::string_view integerName() {
  static_assert(sizeof(T) <= 8, "no name for wider integers");
  constexpr std::array<std::string_view, 4> signedNames{"int8", "int16", "int32", "int"};
  constexpr std::array<std::string_view, 4> unsignedNames{"uint8", "uint16", "uint32", "uint"};
  constexpr std::size_t index = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
  return std::is_signed_v<T> ? signedNames[index] : unsignedNames[index];
}

}  // namespace detail

template <detail::Integer T>
struct BuiltinTypeName<T> {
  static constexpr std::string_view value = detail::integerName<T>();
};
template <>
struct BuiltinTypeName<bool> {
  static constexpr std::string_view value = "bool";
};
template <>
struct BuiltinTypeName<char> {
  static constexpr std::string_view value = "char";
};
template <>
struct BuiltinTypeName<float> {
  static constexpr std::string_view value = "float32";
};
template <>
struct BuiltinTypeName<double> {
  static constexpr std::string_view value = "float";
};
template <>
struct BuiltinTypeName<std::string> {
  static constexpr std::string_view value = "string";
};

template <>
struct BuiltinTypeName<std::string_view> {
  static constexpr std::string_view value = "string_view";
};
template <>
struct BuiltinTypeName<const char*> {
  static constexpr std::string_view value = "cstring";
};
template <>
struct BuiltinTypeName<char*> {
  static constexpr std::string_view value = "cstring";
};

namespace detail {
inline constexpr std::string_view listSeparator = ", ";

/// `Open`, the names of `Names` joined by ", ", then `Close`.
template <const std::string_view& Open, const std::string_view& Close, class... Names>
inline constexpr auto listedChars = [] {
  constexpr std::size_t separators = sizeof...(Names) == 0 ? 0 : sizeof...(Names) - 1;
  std::array<char, Open.size() + (typeName<Names>.size() + ... + 0) +
                       separators * listSeparator.size() + Close.size()>
      chars{};
  auto next = std::copy(Open.begin(), Open.end(), chars.begin());
  bool first = true;
  const auto add = [&](std::string_view name) {
    if (!first) next = std::copy(listSeparator.begin(), listSeparator.end(), next);
    first = false;
    next = std::copy(name.begin(), name.end(), next);
  };
  (add(typeName<Names>), ...);
  std::copy(Close.begin(), Close.end(), next);
  return chars;
}();

template <const std::string_view& Open, const std::string_view& Close, class... Names>
inline constexpr std::string_view listed{listedChars<Open, Close, Names...>.data(),
                                         listedChars<Open, Close, Names...>.size()};

inline constexpr std::string_view seqOpen = "seq[";
inline constexpr std::string_view mapOpen = "map[";
inline constexpr std::string_view optionalOpen = "optional[";
inline constexpr std::string_view variantOpen = "variant[";
inline constexpr std::string_view tupleOpen = "(";
inline constexpr std::string_view listClose = "]";
inline constexpr std::string_view tupleClose = ")";

template <class T>
using SequenceElement = std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>;
}  // namespace detail

// The names of the standard families, from the names of their elements:
// "seq[int]", "map[string, int]", "(int, string)", "optional[int]",
// "variant[int, string]".

template <detail::QuotableSequence T>
requires HasTypeName<detail::SequenceElement<T>>
struct BuiltinTypeName<T> {
  static constexpr std::string_view value =
      detail::listed<detail::seqOpen, detail::listClose, detail::SequenceElement<T>>;
};
template <detail::QuotableMap T>
requires HasTypeName<typename T::key_type> && HasTypeName<typename T::mapped_type>
struct BuiltinTypeName<T> {
  static constexpr std::string_view value =
      detail::listed<detail::mapOpen, detail::listClose, typename T::key_type,
                     typename T::mapped_type>;
};
template <HasTypeName... Elements>
struct BuiltinTypeName<std::tuple<Elements...>> {
  static constexpr std::string_view value =
      detail::listed<detail::tupleOpen, detail::tupleClose, Elements...>;
};
template <HasTypeName First, HasTypeName Second>
struct BuiltinTypeName<std::pair<First, Second>> {
  static constexpr std::string_view value =
      detail::listed<detail::tupleOpen, detail::tupleClose, First, Second>;
};
template <detail::OptionalShaped T>
requires HasTypeName<typename T::value_type>
struct BuiltinTypeName<T> {
  static constexpr std::string_view value =
      detail::listed<detail::optionalOpen, detail::listClose, typename T::value_type>;
};
template <template <class...> class Variant, HasTypeName... Alternatives>
requires detail::VariantShaped<Variant<Alternatives...>>
struct BuiltinTypeName<Variant<Alternatives...>> {
  static constexpr std::string_view value =
      detail::listed<detail::variantOpen, detail::listClose, Alternatives...>;
};

}  // namespace options

/// Declares the name of `Type` for the text form: "None[Type]". Write it
/// beside the type, in the type's namespace, with the type's own name.
#define OPTIONS_TYPE_NAME(Type)                                                                    \
  [[maybe_unused]] constexpr std::string_view optionsTypeName(::options::TypeTag<Type>) noexcept { \
    return #Type;                                                                                  \
  }                                                                                                \
  static_assert(true, "")

/// Declares the fields of `Type`, in order, for `addQuoted`: one or more
/// field names, at most 16. Write it beside the type, in its namespace.
#define OPTIONS_FIELDS(Type, ...)                                                       \
  [[maybe_unused]] constexpr void optionsForEachField(const Type& self, auto&& visit) { \
    OPTIONS_DETAIL_FOR_EACH(OPTIONS_DETAIL_VISIT_FIELD, __VA_ARGS__)                    \
  }                                                                                     \
  [[maybe_unused]] inline void optionsFieldsHaveTextForm(const Type& self) {            \
    OPTIONS_DETAIL_FOR_EACH(OPTIONS_DETAIL_FIELD_HAS_TEXT, __VA_ARGS__)                 \
  }                                                                                     \
  static_assert(true, "")

// Checked in a function that is no template, so where the fields are
// declared, rather than deep in the text form when it is first written.
#define OPTIONS_DETAIL_FIELD_HAS_TEXT(field)                                    \
  static_assert(::options::Quotable<std::remove_cvref_t<decltype(self.field)>>, \
                "the field `" #field                                            \
                "` has no text form: declare its type's fields "                \
                "with OPTIONS_FIELDS, or specialise options::Quoted for it");

#define OPTIONS_DETAIL_VISIT_FIELD(field) visit(#field, self.field);

#define OPTIONS_DETAIL_FE_1(m, a) m(a)
#define OPTIONS_DETAIL_FE_2(m, a, ...) m(a) OPTIONS_DETAIL_FE_1(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_3(m, a, ...) m(a) OPTIONS_DETAIL_FE_2(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_4(m, a, ...) m(a) OPTIONS_DETAIL_FE_3(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_5(m, a, ...) m(a) OPTIONS_DETAIL_FE_4(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_6(m, a, ...) m(a) OPTIONS_DETAIL_FE_5(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_7(m, a, ...) m(a) OPTIONS_DETAIL_FE_6(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_8(m, a, ...) m(a) OPTIONS_DETAIL_FE_7(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_9(m, a, ...) m(a) OPTIONS_DETAIL_FE_8(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_10(m, a, ...) m(a) OPTIONS_DETAIL_FE_9(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_11(m, a, ...) m(a) OPTIONS_DETAIL_FE_10(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_12(m, a, ...) m(a) OPTIONS_DETAIL_FE_11(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_13(m, a, ...) m(a) OPTIONS_DETAIL_FE_12(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_14(m, a, ...) m(a) OPTIONS_DETAIL_FE_13(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_15(m, a, ...) m(a) OPTIONS_DETAIL_FE_14(m, __VA_ARGS__)
#define OPTIONS_DETAIL_FE_16(m, a, ...) m(a) OPTIONS_DETAIL_FE_15(m, __VA_ARGS__)
#define OPTIONS_DETAIL_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                            chosen, ...)                                                           \
  chosen
#define OPTIONS_DETAIL_FOR_EACH(m, ...)                                                 \
  OPTIONS_DETAIL_PICK(__VA_ARGS__, OPTIONS_DETAIL_FE_16, OPTIONS_DETAIL_FE_15,          \
                      OPTIONS_DETAIL_FE_14, OPTIONS_DETAIL_FE_13, OPTIONS_DETAIL_FE_12, \
                      OPTIONS_DETAIL_FE_11, OPTIONS_DETAIL_FE_10, OPTIONS_DETAIL_FE_9,  \
                      OPTIONS_DETAIL_FE_8, OPTIONS_DETAIL_FE_7, OPTIONS_DETAIL_FE_6,    \
                      OPTIONS_DETAIL_FE_5, OPTIONS_DETAIL_FE_4, OPTIONS_DETAIL_FE_3,    \
                      OPTIONS_DETAIL_FE_2, OPTIONS_DETAIL_FE_1, unused)                 \
  (m, __VA_ARGS__)
