/*
 * Checks the text of traces from a single padded line up to a whole shortened traceback, the
 * cutting of symbols down to routine names, and what handlers see of the current exception. The
 * tests of whole traces ask syntheticFrame for frames by index and build their expected text
 * through expectedLine, which itself calls appendTraceLine. A wrong column would therefore change
 * both sides alike, so the padding is pinned by the literal strings in the tests of single lines
 * and of an exception's trace. The table of names behind syntheticFrame is the one state that
 * tests share, and each call rewrites the entry it uses.
 */
#include "runtime/trace.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/internal/fixed_text.hpp"
#include "runtime/internal/naming/demangle.hpp"
#include "runtime/internal/trace_text.hpp"

namespace {

struct TraceLineCase {
  std::string_view filename;
  std::int64_t line;
  std::string_view expected;
};

// The routine starts at byte 25, counted from zero: "abc(7)" is 6 bytes and gets 19 spaces. A
// location of 24 bytes or more still gets one space, so a long path pushes the routine right and
// is never cut.
TEST(TraceLine, LocationFillsTheColumn) {
  const TraceLineCase cases[] = {
      {"a.c", 0, "a.c                      f\n"},                      // line 0: no parentheses
      {"abc", 7, "abc(7)                   f\n"},                      // 6 bytes, 19 spaces
      {"src/eighteen_b.cpp", 12345, "src/eighteen_b.cpp(12345) f\n"},  // 25 bytes, one space
      {"src/sixteen_b.cpp", 123, "src/sixteen_b.cpp(123)   f\n"},      // 22 bytes
      {"src/seventeen.cpp", 12345, "src/seventeen.cpp(12345) f\n"},    // 24 bytes, one space
      {"a/rather/long/path.cpp", 12345, "a/rather/long/path.cpp(12345) f\n"},  // 30 bytes
  };
  for (const TraceLineCase& c : cases) {
    // Text already present must survive, and its 7 bytes must not count towards the padding.
    std::string text = "before\n";
    runtime::appendTraceLine(text, {"f", c.line, c.filename});
    std::string expected = "before\n";
    expected += c.expected;
    EXPECT_EQ(text, expected) << c.filename;
  }
}

/// Synthetic frame i: routine "r<i>" in "f.cpp" at line i + 1.
runtime::TraceLine syntheticFrame(std::size_t i) {
  // Static, so that a returned line that refers to its name instead of copying it stays valid
  // after the call. The index is not checked: it must stay below 4096, and the largest used here
  // is 2000.
  static std::array<std::string, 4096> names;
  names[i] = 'r';
  names[i] += std::to_string(i);
  return {names[i], static_cast<std::int64_t>(i) + 1, "f.cpp"};
}

std::string expectedLine(std::size_t i) {
  std::string text;
  runtime::appendTraceLine(text, syntheticFrame(i));
  return text;
}

// Up to 128 frames are shown whole. Beyond that, 31 outermost frames, the omission line and 96
// innermost frames make 128 lines together: 129 frames omit 129 - 31 - 96 = 2, and 2001 omit 1874.
TEST(CurrentTrace, ShowsAtMost128Frames) {
  const struct {
    std::size_t count;
    std::size_t lastOutermost;  // frames [0, lastOutermost) come first
    std::string_view omission;  // then this line, if any
  } cases[] = {{1, 1, ""},
               {128, 128, ""},
               {129, 31, "(2 calls omitted) ...\n"},
               {2001, 31, "(1874 calls omitted) ...\n"}};
  for (const auto& c : cases) {
    std::string expected = "Traceback (most recent call last)\n";
    for (std::size_t i = 0; i < c.lastOutermost; ++i) expected += expectedLine(i);
    if (!c.omission.empty()) {
      expected += c.omission;
      // The subtraction is unsigned, so a row with an omission needs a count of at least 96. For
      // 129 frames the loop resumes at 33, leaving out 31 and 32.
      for (std::size_t i = c.count - 96; i < c.count; ++i) expected += expectedLine(i);
    }
    std::string text;
    runtime::appendCurrentTrace(text, c.count, syntheticFrame);
    EXPECT_EQ(text, expected) << c.count << " frames";
  }
}

TEST(CurrentTrace, NoFrame) {
  std::string text;
  runtime::appendCurrentTrace(text, 0, syntheticFrame);
  EXPECT_EQ(text, "No stack traceback available\n");
}

// The heading takes 34 of the 40 bytes, its newline included. The mark takes the last 3, which
// leaves 3 for the first frame, "f.c".
TEST(CurrentTrace, FixedTextIsCutAtItsCapacityWithAMark) {
  char buffer[40];
  runtime::FixedText text(buffer, sizeof buffer);
  runtime::appendCurrentTrace(text, 3, syntheticFrame);
  EXPECT_EQ(text.view(), "Traceback (most recent call last)\nf.c...");
}

TEST(StackTrace, OfAnException) {
  runtime::Exception e("boom");
  // An exception that was only constructed, not raised, has no frames and gives empty text,
  // without the message that an empty current trace gets.
  EXPECT_EQ(runtime::getStackTrace(e), "");
  EXPECT_EQ(runtime::getStackTrace(nullptr), "");
  e.trace = {{"options", 12, "suite/main.cpp"}, {"get", 0, "optional/options.hpp"}};
  EXPECT_EQ(runtime::getStackTrace(e),
            "suite/main.cpp(12)       options\n"
            "optional/options.hpp     get\n");
}

TEST(RoutineName, QualifiedWithoutSignature) {
  const struct {
    std::string_view demangled;
    std::string_view expected;
  } cases[] = {
      {"main", "main"},
      {"suite::runOptionsSuite()", "suite::runOptionsSuite"},
      {"options::Option<int>::get() const &", "options::Option<int>::get"},
      {"options::Option<int> options::some<int>(int)", "options::some<int>"},
      {"std::vector<int, std::allocator<int> > const& ns::f<long>(long&&) const volatile",
       "ns::f<long>"},
      {"suite::run()::{lambda()#1}::operator()() const", "suite::run::{lambda}"},
      {"(anonymous namespace)::run()::{lambda()#1}::operator()() const::{lambda(int)#2}::"
       "operator()(int) const",
       "(anonymous namespace)::run::{lambda}::{lambda}"},
      {"auto f()::{lambda(auto:1)#1}::operator()<int>(int) const", "f::{lambda}"},
      {"bool options::operator==<int>(options::Option<int> const&, options::Option<int> const&)",
       "options::operator==<int>"},
      {"ns::Functor::operator()(int)", "ns::Functor::operator()"},
      {"ns::S::operator new(unsigned long)", "ns::S::operator new"},
      {"ns::name[abi:cxx11]() [clone .cold]", "ns::name"},
      {"ns::apply<std::function<void ()> >(std::function<void ()>)",
       "ns::apply<std::function<void ()> >"},
      {"ns::map<f()::{lambda(int)#1}>(f()::{lambda(int)#1})", "ns::map<f::{lambda}>"},
      // Clang's lambdas in functions that are not inline
      {"(anonymous namespace)::run()::$_0::operator()() const",
       "(anonymous namespace)::run::{lambda}"},
      {"f()::$_12::operator()() const::{lambda()#1}::operator()() const", "f::{lambda}::{lambda}"},
  };
  for (const auto& c : cases) {
    char buffer[256];
    runtime::FixedText name(buffer, sizeof buffer);
    // The name must replace what the buffer held, not follow it.
    name.append("stale");
    runtime::writeRoutineName(name, c.demangled);
    EXPECT_EQ(name.view(), c.expected) << c.demangled;
  }
}

TEST(RoutineName, SymbolsOfSplitAndClonedRoutines) {
  const struct {
    std::string_view symbol;
    std::string_view expected;
  } cases[] = {
      {"cmp_ints.cold", "cmp_ints"},
      {"msort_with_tmp.part.0", "msort_with_tmp"},
      {"scale.constprop.0.isra.0", "scale"},
      {"helper.lto_priv.0", "helper"},
      {"_ZN2ns4workEv.cold", "ns::work"},
      {"main.cold", "prog"},
      {"plain", "plain"},
      {".cold", ".cold"},
  };
  // Several suffixes in a row are all cut, and main takes the program's name given as second
  // argument. A symbol that is nothing but a suffix stays whole, as cutting it would leave no
  // name.
  for (const auto& c : cases) EXPECT_EQ(runtime::readableName(c.symbol, "prog"), c.expected);
}

TEST(ExecutableName, LastPartOrTheExecutablesOwn) {
  EXPECT_EQ(runtime::executableName("/usr/bin/prog"), "prog");
  EXPECT_EQ(runtime::executableName("prog"), "prog");
  EXPECT_EQ(runtime::executableName(""), "");
  EXPECT_EQ(runtime::executableName(nullptr), "");
  // Only the exact descriptor folders are special; "fdx" merely begins like one, so the last part
  // is used as usual.
  EXPECT_EQ(runtime::executableName("/proc/self/fdx/7"), "7");
  // Started through a descriptor: the name says nothing; the file does.
  for (const char* descriptor : {"/proc/self/fd/7", "/dev/fd/12"}) {
    // Expects the file name of the running test binary, so renaming that binary breaks this line.
    EXPECT_EQ(runtime::executableName(descriptor), "runtime_test") << descriptor;
  }
}

TEST(CurrentException, ReraiseKeepsTheException) {
  EXPECT_EQ(runtime::getCurrentException(), nullptr);
  EXPECT_EQ(runtime::getCurrentExceptionMsg(), "");
  try {
    runtime::reraiseException();
    FAIL() << "nothing raised";
  } catch (const runtime::ReraiseDefect& e) {
    EXPECT_EQ(e.msg, "no exception to reraise");
  }
  try {
    try {
      runtime::raiseDivByZero();
    } catch (const runtime::ArithmeticDefect&) {
      EXPECT_EQ(runtime::getCurrentExceptionMsg(), "division by zero");
      // Reraised from a handler for the base type, the exception must still arrive as
      // DivByZeroDefect, which a copy made through the base would not.
      runtime::reraiseException();
    }
  } catch (const runtime::DivByZeroDefect& e) {
    EXPECT_EQ(e.name, "DivByZeroDefect");
    EXPECT_EQ(runtime::getCurrentException(), std::current_exception());
  }
}

TEST(CurrentException, UpIsTheExceptionBeingHandled) {
  try {
    runtime::raiseIndexError();
  } catch (const runtime::IndexDefect&) {
    const std::exception_ptr outer = std::current_exception();
    // Raised inside the outer handler, while the index error is still being handled; after that
    // handler ended there would be no exception for up to hold.
    try {
      runtime::raiseOverflow();
    } catch (const runtime::OverflowDefect& inner) {
      EXPECT_EQ(inner.up, outer);
    }
  }
}

}  // namespace
