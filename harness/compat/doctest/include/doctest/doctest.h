// doctest's macros and classes on this harness: a suite written for
// doctest builds unchanged against `options::doctest`, and each test's
// verdict is doctest's own. DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN gives the
// program doctest's main; with DOCTEST_CONFIG_IMPLEMENT the program's main
// runs a `doctest::Context`.
#pragma once

// The harness's own short macros would take the peer's names.
#ifndef UNITTEST_NO_SHORT_MACROS
#define UNITTEST_NO_SHORT_MACROS
#endif

// No container, stream or function header: a test file compiles in about
// the time of its own code.
#include <string>
#include <type_traits>
#include <utility>

#include "harness/compat/common/expected.hpp"
#include "harness/compat/common/expression.hpp"
#include "harness/compat/common/report.hpp"
#include "harness/compat/common/section_scope.hpp"
#include "runtime/source_location.hpp"

namespace doctest {

using String = std::string;

/// The program's run: doctest's command line, then the registered tests.
class Context {
 public:
  Context() = default;
  // Stores the arguments without parsing them, so building a Context changes no option yet.
  Context(int argc, const char* const* argv) { applyCommandLine(argc, argv); }
  void applyCommandLine(int argc, const char* const* argv);
  // The bool and int overloads accept their arguments and do nothing. A string literal still picks
  // the text overload, since array-to-pointer conversion ranks ahead of the conversion to bool.
  void setOption(const char* /*option*/, bool /*value*/) {}
  void setOption(const char* /*option*/, int /*value*/) {}
  void setOption(const char* option, const char* value);
  void addFilter(const char* filter, const char* value);
  void clearFilters();
  // False until run() has set it from the exit and listing options, so a program's main asks after
  // run().
  [[nodiscard]] bool shouldExit() const { return exit_; }
  int run();

 private:
  int argc_ = 0;
  // Borrowed from the caller and read in run().
  const char* const* argv_ = nullptr;
  bool exit_ = false;
};

namespace detail {
/// A test's name with the decorators applied to it.
struct TestCaseData {
  // Not owned. The text must last until registerTest has copied it into the registry.
  const char* name = "";
  bool skip = false;
  unittest::compat::Expected expected = unittest::compat::Expected::pass;
  // Negative means that no exact number of failures is demanded.
  int expectedFailures = -1;
  // Null means that no decorator named a suite, so registerTest looks at the enclosing ones.
  const char* suite = nullptr;
};
// One change to a test's data, applied while the test is registered. `apply` is a plain function
// pointer and can hold no captures, so its argument travels beside it in `value` or `text`.
struct Decorator {
  void (*apply)(TestCaseData&, int value, const char* text);
  int value = 0;
  const char* text = nullptr;
};
// Starts a chain: in "name" * skip() * may_fail() the first star takes the bare name and yields
// TestCaseData, and the overload below takes each further star.
inline TestCaseData operator*(const char* name, const Decorator& decorator) {
  TestCaseData data;
  data.name = name;
  decorator.apply(data, decorator.value, decorator.text);
  return data;
}
// Decorators apply from left to right, so the later of two that set the same field wins:
// should_fail() followed by may_fail() leaves mayFail.
inline TestCaseData operator*(TestCaseData data, const Decorator& decorator) {
  decorator.apply(data, decorator.value, decorator.text);
  return data;
}
// With the overload below, lets the macros accept a bare name and a decorated one alike.
inline TestCaseData decorated(const char* name) {
  TestCaseData data;
  data.name = name;
  return data;
}
inline TestCaseData decorated(TestCaseData data) {
  return data;
}

bool registerTest(TestCaseData data, const char* suite, const char* file, unsigned line,
                  void (*body)());
/// The suite of TEST_SUITE_BEGIN, for the tests registered after it in a file.
const char* setFileSuite(const char* name);

using Stream = unittest::compat::MessageText;

// `level` is 0 for a warning, 1 for a failure and 2 for a failure that ends the run; throwFailure
// uses the same scale but is silent at 0.
void message(const runtime::SourceLocation& where, const std::string& text, int level);
void throwFailure(const runtime::SourceLocation& where, const char* expression, const char* what,
                  const std::string& thrown, int level);
// This and messageIs look at the exception being handled, so they are valid only inside a catch
// block.
std::string currentWhat();
bool messageIs(const std::string& expected);

// Pairs the macro's argument text with the values by cutting the text at commas, one piece for
// each value. For CAPTURE(a, b) the text is "a, b", and the result has the form "a := ..., b :=
// ...".
template <class... Ts>
std::string captured(const char* names, const Ts&... values) {
  std::string text;
  std::string_view rest = names;
  // Called once per value in order by the comma fold below; each call uses up one name from
  // `rest`.
  const auto next = [&](const auto& value) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (!text.empty()) text += ", ";
    text += std::string(name) + " := " + unittest::compat::textOf(value);
    // After the last comma the rest becomes empty, as adding 1 to npos would wrap to 0 and start
    // the names again.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  };
  (next(values), ...);
  return text;
}
}  // namespace detail

// The flag is passed as an int because a lambda must capture nothing to become the function
// pointer in Decorator.
inline detail::Decorator skip(bool skipped = true) {
  return {[](detail::TestCaseData& d, int v, const char*) { d.skip = v != 0; }, skipped ? 1 : 0};
}
// With false the expectation is left as it was, so should_fail(false) does not undo an earlier
// decorator.
inline detail::Decorator should_fail(bool on = true) {
  return {[](detail::TestCaseData& d, int v, const char*) {
            if (v != 0) d.expected = unittest::compat::Expected::mustFail;
          },
          on ? 1 : 0};
}
// Sets the same field as should_fail, so the two exclude each other; false again changes nothing.
inline detail::Decorator may_fail(bool on = true) {
  return {[](detail::TestCaseData& d, int v, const char*) {
            if (v != 0) d.expected = unittest::compat::Expected::mayFail;
          },
          on ? 1 : 0};
}
// Independent of should_fail: the test body compares the count itself. A count of 0 demands that
// nothing fails, and a negative one switches the comparison off.
inline detail::Decorator expected_failures(int count) {
  return {[](detail::TestCaseData& d, int v, const char*) { d.expectedFailures = v; }, count};
}
// Accepted so that a decorated test builds, but it changes nothing in the test's data; description
// below does the same.
inline detail::Decorator timeout(double /*seconds*/) {
  return {[](detail::TestCaseData&, int, const char*) {}};
}
inline detail::Decorator description(const char* /*text*/) {
  return {[](detail::TestCaseData&, int, const char*) {}};
}
// Overrides both TEST_SUITE and TEST_SUITE_BEGIN for this one test, and keeps only the pointer to
// the name.
inline detail::Decorator test_suite(const char* name) {
  return {[](detail::TestCaseData& d, int, const char* text) { d.suite = text; }, 0, name};
}

/// doctest's approximate value: within epsilon of the larger magnitude (scaled).
class Approx {
 public:
  explicit Approx(double value) : value_(value) {}
  // Makes a new value with the settings of this one, so a configured Approx can serve as a
  // template for several comparisons.
  Approx operator()(double value) const {
    Approx copy(value);
    copy.epsilon_ = epsilon_;
    copy.scale_ = scale_;
    return copy;
  }
  // Changes this object and returns it, so settings chain: Approx(2.0).epsilon(0.01).scale(10).
  Approx& epsilon(double value) {
    epsilon_ = value;
    return *this;
  }
  Approx& scale(double value) {
    scale_ = value;
    return *this;
  }
  // The tolerance grows with the larger magnitude. For Approx(100) with epsilon 0.01 and scale 1,
  // the value 101 differs by 1, below 0.01 * (1 + 101) = 1.02, and is equal; 102 differs by 2
  // against 1.03 and is not. The comparison is strict, so with epsilon 0 even identical values are
  // unequal, and a NaN equals nothing.
  [[nodiscard]] bool equals(double other) const {
    // The builtin needs no math header, which keeps this header light.
    const double difference = __builtin_fabs(other - value_);
    const double larger = __builtin_fabs(other) > __builtin_fabs(value_) ? __builtin_fabs(other)
                                                                         : __builtin_fabs(value_);
    return difference < epsilon_ * (scale_ + larger);
  }
  // Limited to arithmetic types, which are compared as double; the mirrored overload allows Approx
  // on either side.
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator==(const T& left, const Approx& right) {
    return right.equals(static_cast<double>(left));
  }
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator==(const Approx& left, const T& right) {
    return left.equals(static_cast<double>(right));
  }
  // Defined as the negation of equals, so a NaN is unequal to every Approx.
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator!=(const T& left, const Approx& right) {
    return !right.equals(static_cast<double>(left));
  }
  template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  friend bool operator!=(const Approx& left, const T& right) {
    return !left.equals(static_cast<double>(right));
  }
  /// "Approx( 1.5 )", in a failure's value line.
  friend void writeValueText(unittest::detail::ValueText& out, const Approx& approx) {
    out.text += "Approx( ";
    unittest::detail::writeValue(out, approx.value_);
    out.text += " )";
  }

 private:
  double value_;
  // About 1.19e-5: precise enough for values that went through float arithmetic.
  double epsilon_ = static_cast<double>(__FLT_EPSILON__) * 100;
  // Keeps the tolerance above zero when both values are near 0, where a purely relative one would
  // vanish.
  double scale_ = 1.0;
};

}  // namespace doctest

namespace doctest_detail_test_suite_ns {
// The answer outside any TEST_SUITE. The registration macros call this name unqualified, so a
// function of the same name in an enclosing suite namespace hides this one; null lets registerTest
// fall back to the file's suite.
inline const char* doctestSuiteName() {
  return nullptr;
}
}  // namespace doctest_detail_test_suite_ns
using doctest_detail_test_suite_ns::doctestSuiteName;

// The second step is needed because ## pastes its operands unexpanded: without it, __COUNTER__
// would be pasted as a word instead of its number.
#define DOCTEST_COMPAT_JOIN2(a, b) a##b
#define DOCTEST_COMPAT_JOIN(a, b) DOCTEST_COMPAT_JOIN2(a, b)
// A name of its own for each use, also of two on one line or nested ones.
#define DOCTEST_COMPAT_UNIQUE(name) DOCTEST_COMPAT_JOIN(name, __COUNTER__)
// A macro and not a function, so that current() is evaluated where the assertion stands and gives
// the test's own position.
#define DOCTEST_COMPAT_HERE ::runtime::SourceLocation::current()

// Declares the function, registers it while the program's statics are initialized, then opens its
// definition, to which the braces after the macro belong. `function` comes in as a parameter
// because it is used several times and each __COUNTER__ would give another number.
#define DOCTEST_COMPAT_TEST_CASE(function, decorators)                                    \
  static void function();                                                                 \
  [[maybe_unused]] static const bool DOCTEST_COMPAT_JOIN(function, _registered) =         \
      ::doctest::detail::registerTest(::doctest::detail::decorated(decorators),           \
                                      doctestSuiteName(), __FILE__, __LINE__, &function); \
  static void function()
// The argument is a name or a name with decorators, as in TEST_CASE("sum" * doctest::skip()).
#define TEST_CASE(decorators) \
  DOCTEST_COMPAT_TEST_CASE(DOCTEST_COMPAT_UNIQUE(doctest_test_), decorators)
// Joins two adjacent string literals, so `name` must begin with a literal.
#define SCENARIO(name) TEST_CASE("  Scenario: " name)

// The test body becomes a member of a struct derived from the fixture, so it reaches public and
// protected members directly. The registered lambda builds a new object on each call, and the
// section runner calls it once per run, so each pass through the subcases starts with a fresh
// fixture.
#define DOCTEST_COMPAT_FIXTURE(type, fixture, decorators)                       \
  namespace {                                                                   \
  struct type : fixture {                                                       \
    void test();                                                                \
  };                                                                            \
  }                                                                             \
  [[maybe_unused]] static const bool DOCTEST_COMPAT_JOIN(type, _registered) =   \
      ::doctest::detail::registerTest(::doctest::detail::decorated(decorators), \
                                      doctestSuiteName(), __FILE__, __LINE__,   \
                                      [] { type().test(); });                   \
  void type::test()
#define TEST_CASE_FIXTURE(fixture, decorators) \
  DOCTEST_COMPAT_FIXTURE(DOCTEST_COMPAT_UNIQUE(DoctestFixture_), fixture, decorators)

namespace doctest::detail {
// An empty tag whose only use is to carry types into a lambda that deduces them.
template <class... Ts>
struct TypeList {};
/// The type's name as the compiler spells it ("long int" with GCC), as
/// doctest names a template test's instances.
template <class T>
std::string typeNameOf() {
  // The compiler's text for this function contains its template argument, as in "[with T = long
  // int; ...]" with GCC or "[T = long]" with Clang.
  const std::string_view function = __PRETTY_FUNCTION__;
  // The 4 is the length of "T = ", so `at` is where the type's name begins.
  const std::size_t at = function.find("T = ") + 4;
  // GCC puts a semicolon after the type when more follows, otherwise a bracket closes the list;
  // the first of the two ends the name.
  return std::string(function.substr(at, function.find_first_of(";]", at) - at));
}
}  // namespace doctest::detail
// Registers one test per type from a lambda that runs at static initialization: "sizes" over int
// and char gives "sizes<int>" and "sizes<char>". The local `name` has to last only through the
// registerTest call, which copies it. The template is declared first, as its instances' addresses
// are taken before the body that follows the macro.
#define DOCTEST_COMPAT_TEMPLATE(function, decorators, T, ...)                              \
  template <class T>                                                                       \
  static void function();                                                                  \
  [[maybe_unused]] static const bool DOCTEST_COMPAT_JOIN(function, _registered) = [] {     \
    const ::doctest::detail::TestCaseData data = ::doctest::detail::decorated(decorators); \
    const auto add = [&](auto run, const std::string& type) {                              \
      ::doctest::detail::TestCaseData named = data;                                        \
      const std::string name = std::string(data.name) + "<" + type + ">";                  \
      named.name = name.c_str();                                                           \
      ::doctest::detail::registerTest(named, doctestSuiteName(), __FILE__, __LINE__, run); \
    };                                                                                     \
    [&]<class... Ts>(::doctest::detail::TypeList<Ts...>) {                                 \
      (add(&function<Ts>, ::doctest::detail::typeNameOf<Ts>()), ...);                      \
    }(::doctest::detail::TypeList<__VA_ARGS__>{});                                         \
    return true;                                                                           \
  }();                                                                                     \
  template <class T>                                                                       \
  static void function()
// `T` is the name the test body uses for the type; the types themselves come after it.
#define TEST_CASE_TEMPLATE(decorators, T, ...) \
  DOCTEST_COMPAT_TEMPLATE(DOCTEST_COMPAT_UNIQUE(doctest_template_), decorators, T, __VA_ARGS__)

// A template test defined once and instantiated over types elsewhere.
#define TEST_CASE_TEMPLATE_DEFINE(decorators, T, id)                                       \
  template <class T>                                                                       \
  static void DOCTEST_COMPAT_JOIN(id, _body)();                                            \
  template <class... Ts>                                                                   \
  static bool DOCTEST_COMPAT_JOIN(id, _register)(const char* file, unsigned line) {        \
    const ::doctest::detail::TestCaseData data = ::doctest::detail::decorated(decorators); \
    (::doctest::detail::registerTest(                                                      \
         [&] {                                                                             \
           static const std::string name =                                                 \
               std::string(data.name) + "<" + ::doctest::detail::typeNameOf<Ts>() + ">";   \
           ::doctest::detail::TestCaseData named = data;                                   \
           named.name = name.c_str();                                                      \
           return named;                                                                   \
         }(),                                                                              \
         doctestSuiteName(), file, line, &DOCTEST_COMPAT_JOIN(id, _body) < Ts >),          \
     ...);                                                                                 \
    return true;                                                                           \
  }                                                                                        \
  template <class T>                                                                       \
  static void DOCTEST_COMPAT_JOIN(id, _body)()
// Calls the function that TEST_CASE_TEMPLATE_DEFINE made for the same id, which must come earlier
// in the file. File and line are those of this use, so the tests point to the instantiation and
// not to the definition.
#define TEST_CASE_TEMPLATE_INVOKE(id, ...)                                    \
  [[maybe_unused]] static const bool DOCTEST_COMPAT_UNIQUE(doctest_invoke_) = \
      DOCTEST_COMPAT_JOIN(id, _register)<__VA_ARGS__>(__FILE__, __LINE__)
// Like INVOKE, but takes the types from a list type such as std::tuple<int, char>. The variadic
// parameter puts such a type together again after the preprocessor has split it at its commas.
#define TEST_CASE_TEMPLATE_APPLY(id, ...)                                                       \
  [[maybe_unused]] static const bool DOCTEST_COMPAT_UNIQUE(doctest_apply_) =                    \
      ::doctest::detail::applyTypes<__VA_ARGS__>::call([](auto... types) {                      \
        return DOCTEST_COMPAT_JOIN(id, _register)<typename decltype(types)::type...>(__FILE__,  \
                                                                                     __LINE__); \
      })
namespace doctest::detail {
// Left undefined, so an argument that is not a template over types fails to compile.
template <class Tuple>
struct applyTypes;
// Matches any class template whose arguments are all types and unpacks them, whatever the template
// is.
template <template <class...> class List, class... Ts>
struct applyTypes<List<Ts...>> {
  template <class F>
  static bool call(F f) {
    // Hands each type over wrapped in an empty object, so no Ts is constructed and types without a
    // default constructor work too.
    return f(std::type_identity<Ts>{}...);
  }
};
}  // namespace doctest::detail

// Opens the same namespace twice: first to define the suite's doctestSuiteName, then for the block
// written after the macro, whose tests find that function before the global one. __LINE__ gives
// both openings one name; __COUNTER__ would give two different ones.
#define TEST_SUITE(text)                                    \
  namespace DOCTEST_COMPAT_JOIN(doctest_suite_, __LINE__) { \
    inline const char* doctestSuiteName() {                 \
      return ::doctest::detail::decorated(text).name;       \
    }                                                       \
  }                                                         \
  namespace DOCTEST_COMPAT_JOIN(doctest_suite_, __LINE__)
// Takes effect during static initialization. Within one file this goes in order of definition, so
// the tests between this line and TEST_SUITE_END are registered with this suite.
#define TEST_SUITE_BEGIN(text)                                                      \
  [[maybe_unused]] static const char* const DOCTEST_COMPAT_UNIQUE(doctest_begin_) = \
      ::doctest::detail::setFileSuite(::doctest::detail::decorated(text).name)
// Sets the suite back to null. The pointer is one for the whole program, so without this the tests
// of a file initialized later would join the suite.
#define TEST_SUITE_END()                                                          \
  [[maybe_unused]] static const char* const DOCTEST_COMPAT_UNIQUE(doctest_end_) = \
      ::doctest::detail::setFileSuite(nullptr)

// The scope object is declared in the condition and lives to the end of the if statement, so the
// section is left after its block, also when an exception passes through. A section that is not
// due in this run converts to false and its block is passed over.
#define SUBCASE(name) \
  if (const ::unittest::compat::SectionScope DOCTEST_COMPAT_UNIQUE(doctest_subcase_){name})

// Levels: 0 WARN (shown, never fails), 1 CHECK, 2 REQUIRE.
#define DOCTEST_COMPAT_CONDITION(level, expected, ...)                              \
  do {                                                                              \
    if constexpr ((level) == 0) {                                                   \
      const ::unittest::compat::AsWarnings doctest_warning;                         \
      UNITTEST_COMPAT_CONDITION(expected, false, #__VA_ARGS__, __VA_ARGS__);        \
    } else {                                                                        \
      UNITTEST_COMPAT_CONDITION(expected, (level) == 2, #__VA_ARGS__, __VA_ARGS__); \
    }                                                                               \
  } while (false)
// The second argument is the truth value that the condition must have to pass.
#define WARN(...) DOCTEST_COMPAT_CONDITION(0, true, __VA_ARGS__)
#define CHECK(...) DOCTEST_COMPAT_CONDITION(1, true, __VA_ARGS__)
#define REQUIRE(...) DOCTEST_COMPAT_CONDITION(2, true, __VA_ARGS__)
// The _FALSE kinds run the same check and turn only the wanted value, not the expression, so the
// report shows the condition as written.
#define WARN_FALSE(...) DOCTEST_COMPAT_CONDITION(0, false, __VA_ARGS__)
#define CHECK_FALSE(...) DOCTEST_COMPAT_CONDITION(1, false, __VA_ARGS__)
#define REQUIRE_FALSE(...) DOCTEST_COMPAT_CONDITION(2, false, __VA_ARGS__)
// Writes the two operands as one comparison, so CHECK_EQ(x, 3) is checked and reported like
// CHECK(x == 3).
#define DOCTEST_COMPAT_BINARY(level, op, a, b) DOCTEST_COMPAT_CONDITION(level, true, a op b)
#define WARN_EQ(a, b) DOCTEST_COMPAT_BINARY(0, ==, a, b)
#define CHECK_EQ(a, b) DOCTEST_COMPAT_BINARY(1, ==, a, b)
#define REQUIRE_EQ(a, b) DOCTEST_COMPAT_BINARY(2, ==, a, b)
#define WARN_NE(a, b) DOCTEST_COMPAT_BINARY(0, !=, a, b)
#define CHECK_NE(a, b) DOCTEST_COMPAT_BINARY(1, !=, a, b)
#define REQUIRE_NE(a, b) DOCTEST_COMPAT_BINARY(2, !=, a, b)
#define WARN_LT(a, b) DOCTEST_COMPAT_BINARY(0, <, a, b)
#define CHECK_LT(a, b) DOCTEST_COMPAT_BINARY(1, <, a, b)
#define REQUIRE_LT(a, b) DOCTEST_COMPAT_BINARY(2, <, a, b)
#define WARN_GT(a, b) DOCTEST_COMPAT_BINARY(0, >, a, b)
#define CHECK_GT(a, b) DOCTEST_COMPAT_BINARY(1, >, a, b)
#define REQUIRE_GT(a, b) DOCTEST_COMPAT_BINARY(2, >, a, b)
#define WARN_LE(a, b) DOCTEST_COMPAT_BINARY(0, <=, a, b)
#define CHECK_LE(a, b) DOCTEST_COMPAT_BINARY(1, <=, a, b)
#define REQUIRE_LE(a, b) DOCTEST_COMPAT_BINARY(2, <=, a, b)
#define WARN_GE(a, b) DOCTEST_COMPAT_BINARY(0, >=, a, b)
#define CHECK_GE(a, b) DOCTEST_COMPAT_BINARY(1, >=, a, b)
#define REQUIRE_GE(a, b) DOCTEST_COMPAT_BINARY(2, >=, a, b)
// The unary kinds are other spellings of the plain ones and behave the same.
#define WARN_UNARY(...) WARN(__VA_ARGS__)
#define CHECK_UNARY(...) CHECK(__VA_ARGS__)
#define REQUIRE_UNARY(...) REQUIRE(__VA_ARGS__)
#define WARN_UNARY_FALSE(...) WARN_FALSE(__VA_ARGS__)
#define CHECK_UNARY_FALSE(...) CHECK_FALSE(__VA_ARGS__)
#define REQUIRE_UNARY_FALSE(...) REQUIRE_FALSE(__VA_ARGS__)
// The block ends the INFO's scope right after the check, so the message goes with this check
// alone. `check` is the name of an assertion macro, expanded once it stands before its
// parentheses. A condition with a comma outside parentheses must be wrapped in a pair of its own.
#define DOCTEST_COMPAT_WITH_MESSAGE(check, condition, ...) \
  do {                                                     \
    INFO(__VA_ARGS__);                                     \
    check(condition);                                      \
  } while (false)
// Only the condition comes first; the remaining arguments form the message and may be streamed
// with <<.
#define WARN_MESSAGE(condition, ...) DOCTEST_COMPAT_WITH_MESSAGE(WARN, condition, __VA_ARGS__)
#define CHECK_MESSAGE(condition, ...) DOCTEST_COMPAT_WITH_MESSAGE(CHECK, condition, __VA_ARGS__)
#define REQUIRE_MESSAGE(condition, ...) DOCTEST_COMPAT_WITH_MESSAGE(REQUIRE, condition, __VA_ARGS__)

// The harness's own end of a test is no exception of the expression.
#define DOCTEST_COMPAT_THROWS(level, expression, handler, what, passes)                       \
  do {                                                                                        \
    bool doctest_passes = false;                                                              \
    std::string doctest_thrown = "nothing";                                                   \
    try {                                                                                     \
      static_cast<void>(expression);                                                          \
    }                                                                                         \
    handler catch (...) {                                                                     \
      if (::unittest::compat::endingTest()) throw;                                            \
      doctest_thrown = ::doctest::detail::currentWhat();                                      \
      doctest_passes = passes;                                                                \
    }                                                                                         \
    if (!doctest_passes)                                                                      \
      ::doctest::detail::throwFailure(DOCTEST_COMPAT_HERE, #expression, what, doctest_thrown, \
                                      level);                                                 \
  } while (false)
// A handler placed before the catch-all. It catches by const reference, so types derived from
// `kind` pass as well. The traits put const on the whole type, which a const written before a
// pointer type such as char* would not do.
#define DOCTEST_COMPAT_AS(kind)                                 \
  catch (std::add_lvalue_reference_t<std::add_const_t<kind>>) { \
    doctest_passes = true;                                      \
  }
// The type matches here, but the text decides. Both calls must stay inside the handler as they
// read the current exception, and the thrown text is kept for the report in case the message
// differs.
#define DOCTEST_COMPAT_AS_WITH(kind, text)                      \
  catch (std::add_lvalue_reference_t<std::add_const_t<kind>>) { \
    doctest_passes = ::doctest::detail::messageIs(text);        \
    doctest_thrown = ::doctest::detail::currentWhat();          \
  }
// The handler argument is empty, so the catch-all sees each exception and `passes` is true for it.
// Only an expression that throws nothing fails, reported with the text "nothing".
#define WARN_THROWS(...) DOCTEST_COMPAT_THROWS(0, __VA_ARGS__, , "throws", true)
#define CHECK_THROWS(...) DOCTEST_COMPAT_THROWS(1, __VA_ARGS__, , "throws", true)
#define REQUIRE_THROWS(...) DOCTEST_COMPAT_THROWS(2, __VA_ARGS__, , "throws", true)
// The last argument is false because reaching the catch-all here means an exception of another
// type.
#define WARN_THROWS_AS(e, ...) \
  DOCTEST_COMPAT_THROWS(0, e, DOCTEST_COMPAT_AS(__VA_ARGS__), "throws " #__VA_ARGS__, false)
#define CHECK_THROWS_AS(e, ...) \
  DOCTEST_COMPAT_THROWS(1, e, DOCTEST_COMPAT_AS(__VA_ARGS__), "throws " #__VA_ARGS__, false)
#define REQUIRE_THROWS_AS(e, ...) \
  DOCTEST_COMPAT_THROWS(2, e, DOCTEST_COMPAT_AS(__VA_ARGS__), "throws " #__VA_ARGS__, false)
// The type does not matter. The messageIs call is pasted into the catch-all as `passes`, so it
// runs while the exception is still being handled.
#define WARN_THROWS_WITH(e, text) \
  DOCTEST_COMPAT_THROWS(0, e, , "throws with " #text, ::doctest::detail::messageIs(text))
#define CHECK_THROWS_WITH(e, text) \
  DOCTEST_COMPAT_THROWS(1, e, , "throws with " #text, ::doctest::detail::messageIs(text))
#define REQUIRE_THROWS_WITH(e, text) \
  DOCTEST_COMPAT_THROWS(2, e, , "throws with " #text, ::doctest::detail::messageIs(text))
// Needs both type and text: a wrong text fails in the typed handler, a wrong type in the
// catch-all.
#define WARN_THROWS_WITH_AS(e, text, ...)                                \
  DOCTEST_COMPAT_THROWS(0, e, DOCTEST_COMPAT_AS_WITH(__VA_ARGS__, text), \
                        "throws " #__VA_ARGS__ " with " #text, false)
#define CHECK_THROWS_WITH_AS(e, text, ...)                               \
  DOCTEST_COMPAT_THROWS(1, e, DOCTEST_COMPAT_AS_WITH(__VA_ARGS__, text), \
                        "throws " #__VA_ARGS__ " with " #text, false)
#define REQUIRE_THROWS_WITH_AS(e, text, ...)                             \
  DOCTEST_COMPAT_THROWS(2, e, DOCTEST_COMPAT_AS_WITH(__VA_ARGS__, text), \
                        "throws " #__VA_ARGS__ " with " #text, false)
// Turns the throwing check around: after the expression a marker is thrown, and catching the
// marker is the pass. An exception from the expression itself leaves before the marker is thrown,
// lands in the catch-all and fails with its own text.
#define DOCTEST_COMPAT_NOTHROW(level, expression)                                             \
  DOCTEST_COMPAT_THROWS(                                                                      \
      level, ((void)(expression), throw ::doctest::detail::NoThrow{}),                        \
      catch (const ::doctest::detail::NoThrow&) { doctest_passes = true; }, "throws nothing", \
      false)
#define WARN_NOTHROW(...) DOCTEST_COMPAT_NOTHROW(0, __VA_ARGS__)
#define CHECK_NOTHROW(...) DOCTEST_COMPAT_NOTHROW(1, __VA_ARGS__)
#define REQUIRE_NOTHROW(...) DOCTEST_COMPAT_NOTHROW(2, __VA_ARGS__)
namespace doctest::detail {
// The marker of DOCTEST_COMPAT_NOTHROW, a type of its own so that no exception of a tested
// expression is taken for it. It may stand below the macro, which looks the name up where it is
// used.
struct NoThrow {};
}  // namespace doctest::detail

// Declares a named object, so the message stays until the enclosing block ends. The text is built
// here and now: a later change of a streamed variable does not show in it.
#define INFO(...)                                                               \
  const ::unittest::compat::ScopedMessage DOCTEST_COMPAT_UNIQUE(doctest_info_)( \
      (::doctest::detail::Stream() << __VA_ARGS__).str())
// Has the lifetime of INFO, with the arguments passed twice: as source text for the names and as
// values.
#define CAPTURE(...)                                                            \
  const ::unittest::compat::ScopedMessage DOCTEST_COMPAT_UNIQUE(doctest_info_)( \
      ::doctest::detail::captured(#__VA_ARGS__, __VA_ARGS__))
// Level 0: shown through warn() and not counted as a failure, even inside a counting scope.
#define MESSAGE(...)                              \
  ::doctest::detail::message(DOCTEST_COMPAT_HERE, \
                             (::doctest::detail::Stream() << __VA_ARGS__).str(), 0)
// Level 1: fails the test and goes on with the next statement.
#define FAIL_CHECK(...)                           \
  ::doctest::detail::message(DOCTEST_COMPAT_HERE, \
                             (::doctest::detail::Stream() << __VA_ARGS__).str(), 1)
// Level 2: fails and then throws the harness's end of a test, so the statements after it in this
// run are not reached.
#define FAIL(...)                                 \
  ::doctest::detail::message(DOCTEST_COMPAT_HERE, \
                             (::doctest::detail::Stream() << __VA_ARGS__).str(), 2)

// Names without parameters, so the arguments after them are taken by the macro that each one
// expands to.
#define DOCTEST_TEST_CASE TEST_CASE
#define DOCTEST_CHECK CHECK
#define DOCTEST_REQUIRE REQUIRE
#define DOCTEST_SUBCASE SUBCASE

#ifdef DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
// The status of run() is the program's exit code, for a listing as for a run.
int main(int argc, char* argv[]) {
  return doctest::Context(argc, argv).run();
}
#endif
