// The suite "options": fifteen tests of the optional-value library.
//
// Every check shows the text the suite has always shown for it, so most are
// written with CHECK_AS: the text in the library's own notation, the
// condition in C++.
#include "suite/options_suite.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "harness/unittest.hpp"
#include "optional/options.hpp"
#include "runtime/checked.hpp"
#include "runtime/exceptions.hpp"

namespace suite {

namespace {

using options::none;
using options::Option;
using options::option;
using options::some;
using options::toString;
using unittest::runTest;
using Int = std::int64_t;
using namespace std::string_literals;

// The field is called `name` on purpose: the text form of an empty option of this type must still
// give the type, "None[Named]", whatever its fields are called.
struct Named {
  std::string name;
};
OPTIONS_TYPE_NAME(Named);
OPTIONS_FIELDS(Named, name);

struct Person {
  std::string myname;
  // Never called: the type's name in the text form must not come from here.
  [[nodiscard]] std::string name() const { return "Nobody"; }
};
OPTIONS_TYPE_NAME(Person);
OPTIONS_FIELDS(Person, myname);

struct ContactRecord {
  std::string name;
};
using Contact = options::Ref<ContactRecord>;

// An equality of its own, which `some` must not call.
[[maybe_unused]] bool operator==(const Contact& a, const Contact& b) {
  // Both references are tested before either is followed, so a null one never gets dereferenced.
  // Two null references therefore compare unequal, even a null one with itself.
  return a.get() != nullptr && b.get() != nullptr && a->name == b->name;
}

/// The variables of the tests; they live for the whole run.
struct SuiteVariables {
  // `intNone` and `stringNone` are read by several tests and assigned by none; they must stay
  // empty, or the checks on absent values lose their meaning.
  Option<Int> intNone = none<Int>();
  Option<std::string> stringNone = none<std::string>();
  Option<Int> result;
  // Starts at a value other than 123, so that reading 123 later proves the callback of `map` ran.
  Int procRan = 0;
  options::Ref<Int> intref;
  Option<options::Ref<Int>> tmp;
  Int (*prc)(Int) = nullptr;
  Option<Named> nobody;
  Option<Person> noperson;
  Option<Contact> p;
};

void constructionAndEquality(SuiteVariables& v) {
  runTest("example", [&] {
    // Gives the index of the first match: 'c' in "abc" is found at i = 2, while 'i' in "team" runs
    // the loop out and gives the empty option.
    auto find = [](std::string_view text, char c) -> Option<Int> {
      for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast settles the option's value type as `Int`, which the declared result asks for;
        // `i` itself is a `std::size_t`.
        if (text[i] == c) return some(static_cast<Int>(i));
      }
      return none<Int>();
    };
    CHECK_AS("\"abc\".find('c').get() == 2", find("abc", 'c').get() == 2);
    v.result = find("team", 'i');
    CHECK_AS("result == intNone", v.result == v.intNone);
    CHECK_AS("result.isNone", v.result.isNone());
  });

  runTest("some", [&] {
    CHECK_AS("some(6).get() == 6", some<Int>(6).get() == 6);
    CHECK_AS("some(\"a\").unsafeGet() == \"a\"", some("a"s).unsafeGet() == "a");
    CHECK_AS("some(6).isSome", some<Int>(6).isSome());
    CHECK_AS("some(\"a\").isSome", some("a"s).isSome());
  });

  runTest("none", [&] {
    // Taking the value of an empty option with `get` has to raise `UnpackDefect`; the cast to void
    // only discards the result.
    EXPECT(runtime::UnpackDefect) {
      (void)none<Int>().get();
    };
    CHECK_AS("none(int).isNone", none<Int>().isNone());
    CHECK_AS("not none(string).isSome", !none<std::string>().isSome());
  });

  runTest("equality", [&] {
    CHECK_AS("some(\"a\") == some(\"a\")", some("a"s) == some("a"s));
    CHECK_AS("some(7) != some(6)", some<Int>(7) != some<Int>(6));
    CHECK_AS("some(\"a\") != stringNone", some("a"s) != v.stringNone);
    CHECK_AS("intNone == intNone", v.intNone == v.intNone);
  });

  runTest("get with a default value", [&] {
    CHECK_AS("some(\"Correct\").get(\"Wrong\") == \"Correct\"",
             some("Correct"s).get("Wrong") == "Correct");
    CHECK_AS("stringNone.get(\"Correct\") == \"Correct\"",
             v.stringNone.get("Correct") == "Correct");
  });
}

void textFormAndTransformations(SuiteVariables& v) {
  runTest("$", [&] {
    // The quotes around Correct belong to the expected text: a string value is shown quoted inside
    // "Some(...)". In the first argument they are escaped once for the shown notation and again
    // for the C++ literal.
    CHECK_AS("$(some(\"Correct\")) == \"Some(\\\"Correct\\\")\"",
             toString(some("Correct"s)) == "Some(\"Correct\")");
    CHECK_AS("$(stringNone) == \"None[string]\"", toString(v.stringNone) == "None[string]");
  });

  runTest("map with a void result", [&] {
    // The callback returns nothing, so its effect can be seen only through `procRan`.
    some<Int>(123).map([&](Int value) { v.procRan = value; });
    CHECK_AS("procRan == 123", v.procRan == 123);
    // An empty option must not call the callback; if it did, the failing check inside would show
    // it.
    v.intNone.map([](Int) { CHECK(false); });
  });

  runTest("map", [&] {
    auto twice = [](Int value) { return runtime::checkedMul(value, 2); };
    CHECK_AS("some(123).map(proc (v: int): int =\n  v * 2) ==\n    some(246)",
             some<Int>(123).map(twice) == some<Int>(246));
    CHECK_AS("intNone.map(proc (v: int): int =\n  v * 2).isNone", v.intNone.map(twice).isNone());
  });

  runTest("filter", [&] {
    auto is123 = [](Int value) { return value == 123; };
    CHECK_AS("some(123).filter(proc (v: int): bool =\n  v == 123) ==\n    some(123)",
             some<Int>(123).filter(is123) == some<Int>(123));
    CHECK_AS("some(456).filter(proc (v: int): bool =\n  v == 123).isNone",
             some<Int>(456).filter(is123).isNone());
    // Named, so that its check has a position of its own.
    auto neverCalled = [](Int) {
      // This check is what detects a wrong call: the false returned after it would leave the
      // result empty, so the `isNone` check below would hold all the same.
      CHECK(false);
      return false;
    };
    CHECK_AS("intNone.filter(proc (v: int): bool =\n  check false).isNone",
             v.intNone.filter(neverCalled).isNone());
  });

  runTest("flatMap", [&] {
    // A `flatMap` callback returns an option itself, so it can turn a present value into an absent
    // one: 1 gives some(2), 0 gives none.
    auto addOneIfNotZero = [](Int value) {
      return value != 0 ? some(runtime::checkedAdd(value, 1)) : none<Int>();
    };
    // Changes the value type along the way, from `Int` to `std::string`; both branches must name
    // the same option type.
    auto maybeToString = [](Int value) {
      return value != 0 ? some(std::to_string(value)) : none<std::string>();
    };
    auto maybeExclaim = [](const std::string& text) {
      return !text.empty() ? some(text + "!") : none<std::string>();
    };
    CHECK_AS("some(1).flatMap(addOneIfNotZero) == some(2)",
             some<Int>(1).flatMap(addOneIfNotZero) == some<Int>(2));
    CHECK_AS("some(0).flatMap(addOneIfNotZero) == none(int)",
             some<Int>(0).flatMap(addOneIfNotZero) == none<Int>());
    CHECK_AS("some(1).flatMap(addOneIfNotZero).flatMap(addOneIfNotZero) == some(3)",
             some<Int>(1).flatMap(addOneIfNotZero).flatMap(addOneIfNotZero) == some<Int>(3));
    CHECK_AS("some(1).flatMap(maybeToString) == some(\"1\")",
             some<Int>(1).flatMap(maybeToString) == some("1"s));
    // The steps chain as 1, then "1", then "1!".
    CHECK_AS("some(1).flatMap(maybeToString).flatMap(maybeExclaim) == some(\"1!\")",
             some<Int>(1).flatMap(maybeToString).flatMap(maybeExclaim) == some("1!"s));
    // Here 0 already gives none at the first step, so `maybeExclaim` has no text to work on and
    // the result stays empty.
    CHECK_AS("some(0).flatMap(maybeToString).flatMap(maybeExclaim) == none(string)",
             some<Int>(0).flatMap(maybeToString).flatMap(maybeExclaim) == none<std::string>());
  });
}

void pointersAndTypeNames(SuiteVariables& v) {
  runTest("SomePointer", [&] {
    CHECK_AS("option(intref).isNone", option(v.intref).isNone());
    // The value referred to is 0, yet the option counts as filled: what matters is whether the
    // reference is null, not what it points to.
    v.intref = options::makeRef<Int>(0);
    CHECK_AS("option(intref).isSome", option(v.intref).isSome());
    v.tmp = option(v.intref);
    // Equal sizes leave no room for a separate flag beside the pointer, so absence has to be held
    // in the pointer itself.
    CHECK_AS("sizeof(tmp) == sizeof(ptr int)", sizeof(v.tmp) == sizeof(Int*));
    // A lambda without captures converts to the plain function pointer `prc`. It is never called
    // here; only its being non-null matters.
    v.prc = [](Int value) { return runtime::checkedAdd(value, 1); };
    CHECK_AS("option(prc).isSome", option(v.prc).isSome());
    v.prc = nullptr;
    CHECK_AS("option(prc).isNone", option(v.prc).isNone());
  });

  runTest("none[T]", [&] {
    CHECK_AS("none[int]().isNone", Option<Int>{}.isNone());
    CHECK_AS("none(int) == none[int]()", none<Int>() == Option<Int>{});
  });

  runTest("$ on typed with .name", [&] {
    v.nobody = none<Named>();
    CHECK_AS("$nobody == \"None[Named]\"", toString(v.nobody) == "None[Named]");
  });

  runTest("$ on type with name()", [&] {
    v.noperson = none<Person>();
    CHECK_AS("$noperson == \"None[Person]\"", toString(v.noperson) == "None[Person]");
  });

  runTest("Ref type with overloaded `==`", [&] {
    // The record is made with an empty name, and the option must still be filled because the
    // reference has a target.
    v.p = some(options::makeRef<ContactRecord>());
    CHECK_AS("p.isSome", v.p.isSome());
  });
}

}  // namespace

void runOptionsSuite() {
  unittest::runSuite("options", [] {
    // Made once, outside the three groups, because their tests capture it by reference. The groups
    // share it, but none depends on a value that another group assigned.
    SuiteVariables variables;
    constructionAndEquality(variables);
    textFormAndTransformations(variables);
    pointersAndTypeNames(variables);
  });
}

}  // namespace suite
