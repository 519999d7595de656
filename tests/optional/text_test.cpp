// The quoted text of values, the escaping of bytes and the text form of
// optional values.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include "optional/options.hpp"

namespace {

using options::addEscapedChar;
using options::addQuoted;
using options::none;
using options::Option;
using options::some;
using options::toString;

// A field called `name` must not stand in for the type's name.
struct Named {
  std::string name;
};
// Registers the text that typeName gives for the type, which is what an empty option prints, as in
// None[Named].
OPTIONS_TYPE_NAME(Named);
// Lists the fields to print, in the order in which the text shows them.
OPTIONS_FIELDS(Named, name);

// Neither may a member function called `name`.
struct Person {
  std::string myname;
  // Differs from the type's name and from any field's text, so a mix-up would show in the output.
  [[nodiscard]] std::string name() const { return "Impostor"; }
};
OPTIONS_TYPE_NAME(Person);
OPTIONS_FIELDS(Person, myname);

// Nests a printable type and an option, so printing has to recurse into both.
struct Parcel {
  Named sender;
  std::int64_t weight = 0;
  Option<std::string> note;
};
OPTIONS_TYPE_NAME(Parcel);
OPTIONS_FIELDS(Parcel, sender, weight, note);

// The 64-bit integers have the plain names int and uint, while other widths carry their size, as
// int32 does.
static_assert(options::typeName<std::int64_t> == "int");
static_assert(options::typeName<std::string> == "string");
static_assert(options::typeName<Named> == "Named");
static_assert(options::typeName<Person> == "Person");
static_assert(options::typeName<std::int32_t> == "int32");
static_assert(options::typeName<std::uint64_t> == "uint");
// Names of nested types are built from the inside out, so each layer adds its own brackets.
static_assert(options::typeName<Option<Option<std::int64_t>>> == "Option[Option[int]]");
static_assert(options::typeName<options::Ref<Named>> == "ref Named");

// addQuoted appends to a string given by the caller; this starts from an empty one, so the result
// is the quoted text alone.
template <class T>
std::string quotedText(const T& value) {
  std::string text;
  addQuoted(text, value);
  return text;
}

// Every byte, sixteen to a row; the row for bytes 16 * i .. 16 * i + 15.
constexpr std::array<std::string_view, 16> escapedRows{
    R"~(\x00\x01\x02\x03\x04\x05\x06\a\b\t\n\v\f\c\x0E\x0F)~",
    R"~(\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\e\x1C\x1D\x1E\x1F)~",
    R"~( !\"#$%&\'()*+,-./)~",
    R"~(0123456789:;<=>?)~",
    R"~(@ABCDEFGHIJKLMNO)~",
    R"~(PQRSTUVWXYZ[\\]^_)~",
    R"~(`abcdefghijklmno)~",
    R"~(pqrstuvwxyz{|}~\x7F)~",
    R"~(\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F)~",
    R"~(\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F)~",
    R"~(\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF)~",
    R"~(\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF)~",
    R"~(\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF)~",
    R"~(\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF)~",
    R"~(\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF)~",
    R"~(\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF)~",
};

TEST(AddEscapedChar, EveryByte) {
  for (std::size_t row = 0; row < escapedRows.size(); ++row) {
    // Both strings start with a character of their own, so a function that overwrote the text
    // instead of appending would fail.
    std::string fromUnsigned = "<";
    std::string fromChar = "<";
    for (std::size_t column = 0; column < 16; ++column) {
      // Row 1, column 11 gives 1 * 16 + 11 = 27, the byte that its row of the table shows as \e.
      const auto byte = static_cast<unsigned char>(row * 16 + column);
      addEscapedChar(fromUnsigned, byte);
      // Where char is signed, bytes from 128 up are negative here. They must still give two hex
      // digits, such as \x80, just as the unsigned call does.
      addEscapedChar(fromChar, static_cast<char>(byte));
    }
    std::string expected = "<";
    expected += escapedRows[row];
    EXPECT_EQ(fromUnsigned, expected) << "bytes from " << row * 16;
    EXPECT_EQ(fromChar, expected) << "bytes from " << row * 16;
  }
}

TEST(AddQuoted, Integers) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // The limits matter most: the smallest 64-bit value has no positive counterpart, so negating it
  // first would overflow. The 8-bit types are character types in C++, yet must print as numbers,
  // -128 and 255.
  const Case cases[] = {
      {quotedText(std::int64_t{0}), "0"},
      {quotedText(std::int64_t{123}), "123"},
      {quotedText(std::int64_t{-7}), "-7"},
      {quotedText(std::int64_t{100}), "100"},
      {quotedText(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {quotedText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {quotedText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {quotedText(std::numeric_limits<std::int8_t>::min()), "-128"},
      {quotedText(std::numeric_limits<std::uint8_t>::max()), "255"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(AddQuoted, Strings) {
  struct Case {
    std::string value;
    std::string_view expected;
  };
  // Where bytes from 128 up occur, the expected text is split in two: a raw literal holds the
  // escapes as they are printed, and an ordinary literal supplies the real bytes with the closing
  // quote. The value with a zero byte is given its length of 3, since it would otherwise end after
  // the a.
  const Case cases[] = {
      {"", R"("")"},
      {"Correct", R"("Correct")"},
      {"\t\r\x7F\xC3\xA9", R"("\t\c\x7F)"
                           "\xC3\xA9\""},
      {"\"'\\", R"("\"\'\\")"},
      {std::string("a\0b", 3), R"("a\x00b")"},
      {"\x1B\x1F\x80\xFF", R"("\e\x1F)"
                           "\x80\xFF\""},
      // Plain runs before, between and after escapes.
      {"ab\ncd\tef", R"("ab\ncd\tef")"},
      {"\nab", R"("\nab")"},
      {"ab\n", R"("ab\n")"},
  };
  // The value is printed in gtest's own form on failure, so that the message does not depend on
  // the code under test.
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(quotedText(value), expected) << "quoting " << testing::PrintToString(value);
}

TEST(AddQuoted, EveryByteInOneString) {
  std::string everyByte;
  // The opening quote comes before the first row and the closing one after the last, with nothing
  // between the rows.
  std::string expected = "\"";
  // The table is made for addEscapedChar, which escapes the high bytes too. Rows 0 to 7 cover
  // bytes 0 to 127 and can be used as they are; from row 8 on, the sixteen bytes just added are
  // expected unescaped.
  for (std::size_t row = 0; row < escapedRows.size(); ++row) {
    for (std::size_t column = 0; column < 16; ++column)
      everyByte += static_cast<char>(row * 16 + column);
    // Bytes from 128 up pass through unchanged.
    if (row < 8)
      expected += escapedRows[row];
    else
      expected += everyByte.substr(row * 16, 16);
  }
  expected += '"';
  EXPECT_EQ(quotedText(everyByte), expected);
}

TEST(AddQuoted, AppendsToWhatIsThere) {
  std::string text = "x=";
  // No separator is added between calls; a caller that wants one has to append it.
  addQuoted(text, std::string("a"));
  addQuoted(text, std::int64_t{1});
  EXPECT_EQ(text, R"(x="a"1)");
}

TEST(AddQuoted, OtherBuiltinTypes) {
  EXPECT_EQ(quotedText(true), "true");
  EXPECT_EQ(quotedText(false), "false");
  EXPECT_EQ(quotedText('a'), "'a'");
  // The quote character is escaped inside single quotes as well.
  EXPECT_EQ(quotedText('\''), R"('\'')");
  // A whole floating-point number keeps its ".0", which tells it apart from an integer.
  EXPECT_EQ(quotedText(2.0), "2.0");
  EXPECT_EQ(quotedText(-0.5), "-0.5");
}

TEST(ToString, Texts) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // A full option shows its value without the type, while an empty one has only its type to show.
  // A reference prints as the object it points to, so Some(5) is the same for an integer and for a
  // reference to one; the empty forms differ, None[int] and None[ref int].
  const Case cases[] = {
      {toString(some<std::string>("Correct")), R"(Some("Correct"))"},
      {toString(none<std::string>()), "None[string]"},
      {toString(none<std::int64_t>()), "None[int]"},
      {toString(Option<std::int64_t>{}), "None[int]"},
      {toString(some<std::int64_t>(123)), "Some(123)"},
      {toString(some<std::int64_t>(-7)), "Some(-7)"},
      {toString(some<std::int64_t>(0)), "Some(0)"},
      {toString(none<Named>()), "None[Named]"},
      {toString(none<Person>()), "None[Person]"},
      {toString(some(Named{"a"})), R"(Some((name: "a")))"},
      {toString(some(Person{"b"})), R"(Some((myname: "b")))"},
      {toString(some(Parcel{{"c"}, 2, none<std::string>()})),
       R"(Some((sender: (name: "c"), weight: 2, note: None[string])))"},
      {toString(some(some<std::int64_t>(5))), "Some(Some(5))"},
      {toString(some(none<std::int64_t>())), "Some(None[int])"},
      {toString(none<Option<std::int64_t>>()), "None[Option[int]]"},
      {toString(some(options::makeRef<std::int64_t>(5))), "Some(5)"},
      {toString(none<options::Ref<std::int64_t>>()), "None[ref int]"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(ToString, StreamsTheSameText) {
  std::ostringstream out;
  // The newline in the value comes out as a backslash and an n, so the streamed text stays on one
  // line.
  out << some<std::string>("a\n") << ' ' << none<Person>();
  EXPECT_EQ(out.str(), R"(Some("a\n") None[Person])");
}

}  // namespace
