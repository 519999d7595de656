// The kinds of exception: their names, their bases, and the messages of the
// raising operations.
#include "runtime/exceptions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "runtime/checked.hpp"

namespace {

using namespace runtime;

/// The exception that `raise` raises, caught as `Base`.
template <class Base>
Exception caughtAs(const std::function<void()>& raise) {
  // An exception of a kind outside Base is not caught here and leaves the function, so the choice
  // of Base is itself part of a test.
  try {
    raise();
  } catch (const Base& e) {
    // Copies just the Exception part of what was caught. Its name is stored as data, so it still
    // tells the derived kind.
    return e;
  }
  // Records the failure without stopping, so a value still has to be returned for the caller's
  // checks to go on.
  ADD_FAILURE() << "nothing raised";
  return Exception{};
}

TEST(Kinds, RaiseWithTheirNameAndMessage) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // Wrapping each raise in a std::function lets one table hold operations with different
  // arguments. An upper bound of -1 means an empty container and has a message of its own, where a
  // bound of 2 gives "index 5 not in 0 .. 2". The checked operations raise by computing max + 1
  // and max * 2.
  const struct {
    std::function<void()> raise;
    std::string name;
    std::string message;
  } cases[] = {
      {[] { raiseIndexError2(5, 2); }, "IndexDefect", "index 5 not in 0 .. 2"},
      {[] { raiseIndexError2(0, -1); }, "IndexDefect",
       "index out of bounds, the container is empty"},
      {[] { raiseIndexError(); }, "IndexDefect", "index out of bounds"},
      {[] { raiseRangeErrorI(300, 0, 255); }, "RangeDefect",
       "value out of range: 300 notin 0 .. 255"},
      {[] { raiseOverflow(); }, "OverflowDefect", "over- or underflow"},
      {[] { (void)checkedAdd(max, 1); }, "OverflowDefect", "over- or underflow"},
      {[] { (void)checkedMul(max, 2); }, "OverflowDefect", "over- or underflow"},
      {[] { raiseDivByZero(); }, "DivByZeroDefect", "division by zero"},
      {[] { raiseObjectConversionError(); }, "ObjectConversionDefect", "invalid object conversion"},
      {[] { chckNilDisp(nullptr); }, "NilAccessDefect", "cannot dispatch; dispatcher is nil"},
      {[] { sysFatal<IOError>("cannot write string to file"); }, "IOError",
       "cannot write string to file"},
      {[] { sysFatal<AssertionDefect>("x"); }, "AssertionDefect", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.message);
    const Exception e = caughtAs<Exception>(c.raise);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.msg, c.message);
    // what() has to give the same text as msg, for handlers that know only std::exception.
    EXPECT_STREQ(e.what(), c.message.c_str());
    // These are raised outside any handler, and no earlier exception is linked to them.
    EXPECT_EQ(e.parent, nullptr);
  }
}

TEST(Kinds, AHandlerForABaseCatchesTheKindsUnderIt) {
  // Catching by the base checks the inheritance, and the name then checks that the raised kind was
  // still the specific one.
  EXPECT_EQ(caughtAs<ArithmeticDefect>(raiseOverflow).name, "OverflowDefect");
  EXPECT_EQ(caughtAs<ArithmeticDefect>(raiseDivByZero).name, "DivByZeroDefect");
  EXPECT_EQ(caughtAs<Defect>(raiseOverflow).name, "OverflowDefect");
  EXPECT_EQ(caughtAs<Defect>(raiseIndexError).name, "IndexDefect");
  EXPECT_EQ(caughtAs<RecoverableError>([] { sysFatal<IOError>(""); }).name, "IOError");
  try {
    raiseIndexError();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "index out of bounds");
  }
  // An IOError is for callers to handle, not a programming error.
  EXPECT_THROW(
      try { sysFatal<IOError>(""); } catch (const Defect&){}, IOError);
}

TEST(Kinds, NamesAreFilledInOnlyWhenEmpty) {
  UnpackDefect named("Can't obtain a value from a `none`");
  // Cleared so that the raise has a name to fill in.
  named.name = "";
  try {
    // The second argument is a default: with an empty name the exception arrives as
    // "UnpackDefect".
    raiseExceptionEx(named, "UnpackDefect");
  } catch (const UnpackDefect& e) {
    EXPECT_EQ(e.name, "UnpackDefect");
  }
  // The same object is raised again, now with a name, which must win over the default passed with
  // it.
  named.name = "Renamed";
  try {
    raiseExceptionEx(named, "UnpackDefect");
  } catch (const UnpackDefect& e) {
    EXPECT_EQ(e.name, "Renamed");
  }
}

}  // namespace
