// Building and unwrapping optional values, and the errors they raise.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "optional/options.hpp"

namespace {

using options::none;
using options::Option;
using options::option;
using options::some;

using Int = std::int64_t;

// Drives `some`, `none` and `option` through the accessors that take a value back out, for
// copyable, move-only, pointer-like and nested elements. `Traced` counts how a value reached its
// Option, so a needless copy or move shows as a wrong number. `expectAssertionAt` parses an
// assertion's message and then opens the library source it names, so the assertion cases need
// `OPTIONS_SOURCE_ROOT` to lead to the sources that were compiled. The tests share no mutable
// state and can run in any order.
TEST(Construction, SomeIsFullNoneIsEmpty) {
  const auto six = some<Int>(6);
  EXPECT_TRUE(six.isSome());
  EXPECT_FALSE(six.isNone());
  EXPECT_EQ(six.get(), 6);
  EXPECT_EQ(some<std::string>("a").unsafeGet(), "a");
  EXPECT_TRUE(none<Int>().isNone());
  EXPECT_FALSE(none<std::string>().isSome());
  EXPECT_TRUE(Option<Int>{}.isNone());
}

TEST(Construction, GetOfNoneRaisesUnpackDefect) {
  const auto empty = none<Int>();
  try {
    (void)empty.get();
    // FAIL leaves the test at once, so the checks in the handler run only for an exception that
    // `get` raised.
    FAIL() << "get returned";
  } catch (const runtime::UnpackDefect& e) {
    EXPECT_EQ(e.name, "UnpackDefect");
    EXPECT_EQ(e.msg, "Can't obtain a value from a `none`");
  }
  EXPECT_THROW((void)none<Int>().get(), runtime::UnpackDefect) << "moving get";
}

TEST(Construction, GetWithDefault) {
  EXPECT_EQ(some<std::string>("Correct").get("Wrong"), "Correct");
  EXPECT_EQ(none<std::string>().get("Correct"), "Correct");
  const auto held = some<std::string>("Correct");
  EXPECT_EQ(held.get("Wrong"), "Correct");
}

TEST(Construction, OptionOfPointerLikeValues) {
  options::Ref<Int> intref;
  // A default Ref is null, and `option` turns null into none; `some` asserts on the same value, as
  // AssertionMessages checks.
  EXPECT_TRUE(option(intref).isNone());
  intref = options::makeRef<Int>(1);
  EXPECT_TRUE(option(intref).isSome());

  Int (*prc)(Int) = [](Int v) { return v; };
  EXPECT_TRUE(option(prc).isSome());
  prc = nullptr;
  EXPECT_TRUE(option(prc).isNone());

  EXPECT_TRUE(option<Int>(0).isSome()) << "only a null pointer is empty";
}

TEST(Construction, SomeOfNoneIsFull) {
  // The empty inner option counts as a value: the result is an Option<Option<Int>> and is not
  // collapsed.
  const auto outer = some(none<Int>());
  EXPECT_TRUE(outer.isSome());
  EXPECT_TRUE(outer.get().isNone());
}

// Counts how it was passed on.
struct Traced {
  Traced() = default;
  // The counts travel with the value, so the final object tells its whole path: one copy followed
  // by one move reads 1 and 1.
  Traced(const Traced& other) : copies(other.copies + 1), moves(other.moves) {}
  Traced(Traced&& other) noexcept : copies(other.copies), moves(other.moves + 1) {}
  Traced& operator=(const Traced&) = default;
  Traced& operator=(Traced&&) = default;
  ~Traced() = default;
  int copies = 0;
  int moves = 0;
};

TEST(Construction, SomeCopiesLvaluesAndMovesRvalues) {
  Traced original;
  // Each Option is built directly in its row, since a returned temporary initialises the member
  // without a further move; the counts are therefore those of `some` and `option` alone.
  const struct {
    Option<Traced> held;
    int copies;
    int moves;
  } cases[] = {
      {some(original), 1, 0},
      {some(Traced{}), 0, 1},
      {option(original), 1, 0},
      {option(std::move(original)), 0, 1},
  };
  int row = 0;
  for (const auto& [held, copies, moves] : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row++);
    EXPECT_EQ(held.get().copies, copies);
    EXPECT_EQ(held.get().moves, moves);
  }

  std::string text = "kept";
  (void)some(text);
  EXPECT_EQ(text, "kept");
}

TEST(Construction, MoveOnlyElements) {
  auto held = some(std::make_unique<Int>(5));
  // Called on an lvalue, `map` only lends the pointer to the function, so `held` still owns the 5
  // on the next line.
  EXPECT_EQ(held.map([](const std::unique_ptr<Int>& p) { return *p; }), some<Int>(5));
  EXPECT_EQ(*held.get(), 5);
  auto kept = std::move(held).filter([](const std::unique_ptr<Int>& p) { return *p == 5; });
  const std::unique_ptr<Int> taken = std::move(kept).get(nullptr);
  EXPECT_EQ(*taken, 5);

  auto nested = some(some(std::make_unique<Int>(7)));
  EXPECT_EQ(*std::move(nested).flatten().get(), 7);
  EXPECT_EQ(none<std::unique_ptr<Int>>().get(nullptr), nullptr);
}

// Checks an assertion message: "optional/<file>(line, column) `condition` ",
// where that line of the library source holds the assertion of `condition`.
void expectAssertionAt(const std::string& message, const std::string& condition) {
  // Groups 1 to 4 are the path, line, column and condition; the space after the closing backquote
  // is part of the message and must match too.
  const std::regex form(R"(^(optional/[a-z_]+\.hpp)\((\d+), (\d+)\) `([^`]*)` $)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(message, parts, form)) << message;
  EXPECT_EQ(parts[4], condition) << message;

  std::ifstream source(std::string(OPTIONS_SOURCE_ROOT) + "/" + parts[1].str());
  ASSERT_TRUE(source) << parts[1];
  std::string line;
  // Reads as many lines as the number says, so for 3 the third line is what stays in `line`.
  for (int number = std::stoi(parts[2]); number > 0; --number) std::getline(source, line);
  EXPECT_NE(line.find('"' + condition + '"'), std::string::npos) << message << ": " << line;
  // Compilers place the column at the start of the call, qualified or not,
  // or at its parenthesis.
  const std::string call = "assertion(";
  const auto name = line.find(call);
  ASSERT_NE(name, std::string::npos) << line;
  auto callStart = name;
  // Steps back over letters and colons to include a qualifier such as `runtime::`. The cast is
  // needed because isalpha is undefined for negative char values.
  while (callStart > 0 && (std::isalpha(static_cast<unsigned char>(line[callStart - 1])) != 0 ||
                           line[callStart - 1] == ':'))
    --callStart;
  // Columns count from 1 and `find` from 0. For `  runtime::assertion(`, callStart is 2 and name
  // is 11, so columns 3 to 21 pass, 21 being the parenthesis.
  const auto column = std::stoul(parts[3]);
  EXPECT_GE(column, callStart + 1) << message;
  EXPECT_LE(column, name + call.size()) << message;
}

TEST(Construction, AssertionMessages) {
  const struct {
    const char* what;
    std::function<void()> act;
    std::string condition;
  } cases[] = {
    {"some of a null Ref", [] { (void)some(options::Ref<Int>{}); }, "not val.isNil"},
    {"some of a null pointer", [] { (void)some<Int*>(nullptr); }, "not val.isNil"},
    {"some of a null function", [] { (void)some<Int (*)(Int)>(nullptr); }, "not val.isNil"},
    {"map to a null pointer", [] { (void)some<Int>(1).map([](Int) -> Int* { return nullptr; }); },
     "not val.isNil"},
    {"unsafeGet of none",
     [] {
       const auto empty = none<Int>();
       (void)empty.unsafeGet();
     },
     "self.isSome"},
    {"moving unsafeGet of none", [] { (void)none<std::string>().unsafeGet(); }, "self.isSome"},
#if !defined(NDEBUG)
    // Unchecked in a release build, as std::optional's.
    {"* of none", [] { (void)*none<Int>(); }, "self.isSome"},
    {"-> of an empty reference", [] { (void)Option<Int&>().operator->(); }, "self.isSome"},
#endif
  };
  for (const auto& [what, act, condition] : cases) {
    SCOPED_TRACE(what);
    try {
      act();
      // Not fatal, so the remaining rows still run.
      ADD_FAILURE() << "no assertion";
    } catch (const runtime::AssertionDefect& e) {
      EXPECT_EQ(e.name, "AssertionDefect");
      expectAssertionAt(e.msg, condition);
    }
  }
}

}  // namespace
