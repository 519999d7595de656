// GoogleTest's macros and classes on this harness: a suite written for
// GoogleTest builds unchanged against `options::gtest` (and
// `options::gtest_main`), and each test's verdict is GoogleTest's own; the
// reports, traces, JUnit and discovery are the harness's.
#pragma once

// The harness's own short macros would take the peer's names.
#ifndef UNITTEST_NO_SHORT_MACROS
#define UNITTEST_NO_SHORT_MACROS
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "harness/compat/common/death.hpp"
#include "harness/compat/common/registry.hpp"
#include "harness/compat/common/report.hpp"
#include "harness/skip.hpp"
#include "harness/value_buffer.hpp"
#include "runtime/source_location.hpp"

// Suites test these three macros with the preprocessor before they use the matching feature, so
// defining them as 1 keeps such guarded sections in the build.
#define GTEST_HAS_DEATH_TEST 1
#define GTEST_HAS_PARAM_TEST 1
#define GTEST_HAS_TYPED_TEST 1

namespace testing {

/// A message streamed into an assertion.
class Message {
 public:
  Message() = default;
  // A string stream cannot be copied, so the copy starts a fresh one and writes the text gathered
  // so far into it. Formatting state such as a chosen precision stays behind. Declaring this
  // constructor also removes the implicit default one, hence the defaulted line above.
  Message(const Message& other) { stream_ << other.GetString(); }
  template <class T>
  Message& operator<<(const T& value) {
    // A null pointer prints as "(null)" instead of an address in the library's own format.
    // Pointers that convert to const char* skip this branch, because the stream writes them as
    // text.
    if constexpr (std::is_pointer_v<T> && !std::is_convertible_v<T, const char*>) {
      if (value == nullptr) {
        stream_ << "(null)";
        return *this;
      }
    }
    stream_ << value;
    return *this;
  }
  // std::endl and its like are function templates, from which the generic overload cannot deduce
  // T. This exact signature gives the compiler a type to pick the instance by.
  Message& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    stream_ << manipulator;
    return *this;
  }
  [[nodiscard]] std::string GetString() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
};

/// What a predicate-formatter answers: success, or failure with a message.
class AssertionResult {
 public:
  explicit AssertionResult(bool success) : success_(success) {}
  // Takes anything that casts to bool, including types whose conversion is explicit, such as smart
  // pointers. The constraint removes types that already convert to AssertionResult, so that
  // copying a result is left to the copy constructor and does not reduce it to a bare bool without
  // its message.
  template <class T, std::enable_if_t<!std::is_convertible_v<T, AssertionResult>, int> = 0>
  explicit AssertionResult(const T& success) : success_(static_cast<bool>(success)) {}
  explicit operator bool() const { return success_; }
  // The outcome flips but the message is kept, so a negated predicate can still explain itself
  // when the negation is what fails.
  AssertionResult operator!() const {
    AssertionResult negated(!success_);
    negated.message_ = message_;
    return negated;
  }
  // The pointer leads into this object's own string: it is valid while the result lives and until
  // more text is appended.
  [[nodiscard]] const char* message() const { return message_.c_str(); }
  [[nodiscard]] const char* failure_message() const { return message(); }
  template <class T>
  AssertionResult& operator<<(const T& value) {
    // The value goes through a Message of its own, so null pointers print as they do in a streamed
    // message, and formatting state does not carry over from one value to the next.
    message_ += (Message() << value).GetString();
    return *this;
  }

 private:
  bool success_;
  std::string message_;
};

inline AssertionResult AssertionSuccess() {
  return AssertionResult(true);
}
inline AssertionResult AssertionFailure() {
  return AssertionResult(false);
}
inline AssertionResult AssertionFailure(const Message& message) {
  // The stream operator returns a reference to the temporary result. The function returns by
  // value, so the copy is taken before that temporary is destroyed.
  return AssertionFailure() << message.GetString();
}

/// The fixture base: set-up and tear-down around each test's body, a fresh
/// object for each test.
class Test {
 public:
  Test() = default;
  Test(const Test&) = delete;
  Test& operator=(const Test&) = delete;
  virtual ~Test() = default;
  // These four suite hooks are static, not virtual. A fixture replaces one by declaring a static
  // function of the same name, which hides this one when SuiteHooks calls it as
  // Fixture::SetUpTestSuite(). The empty versions here make that call compile for fixtures that
  // declare none.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}
  static void SetUpTestCase() {}
  static void TearDownTestCase() {}
  static bool HasFailure();
  static bool HasFatalFailure();
  static bool HasNonfatalFailure() { return HasFailure() && !HasFatalFailure(); }
  static bool IsSkipped();
  // Both overloads discard their arguments, so the call compiles for text and for integer values
  // but stores nothing in the test.
  static void RecordProperty(const std::string& /*key*/, const std::string& /*value*/) {}
  static void RecordProperty(const std::string& /*key*/, std::int64_t /*value*/) {}
  // The test macros derive a class from the fixture and define this function with the braces the
  // user writes after the macro.
  virtual void TestBody() = 0;

 protected:
  virtual void SetUp() {}
  virtual void TearDown() {}

 public:
  /// The test's run: set-up, body unless set-up failed fatally or skipped,
  /// tear-down in every case.
  void Run();
};

/// What a test knows of itself while it runs.
class TestInfo {
 public:
  [[nodiscard]] const char* name() const { return name_.c_str(); }
  [[nodiscard]] const char* test_suite_name() const { return suite_.c_str(); }
  [[nodiscard]] const char* test_case_name() const { return suite_.c_str(); }
  // Both parameter queries answer null for typed and parameterised tests too, so a caller has to
  // check before it uses the text as a string.
  [[nodiscard]] const char* type_param() const { return nullptr; }
  [[nodiscard]] const char* value_param() const { return nullptr; }

 private:
  friend class UnitTest;
  std::string suite_;
  std::string name_;
};

/// The program's tests, as far as a test asks about the running one.
class UnitTest {
 public:
  static UnitTest* GetInstance();
  /// The running test, or null outside any.
  [[nodiscard]] const TestInfo* current_test_info() const;

 private:
  // Mutable, so that the const query current_test_info() is able to refresh it. As there is one
  // such object in a UnitTest, a TestInfo pointer describes the running test and should not be
  // kept for a later one.
  mutable TestInfo current_;
};

/// The text that a failure shows for `value`.
template <class T>
std::string PrintToString(const T& value) {
  // The same formatter writes operand values in addOperand() and predicate(), so text printed by a
  // test matches the text in its failures.
  return unittest::detail::valueText(value);
}

/// A whole program's set-up and tear-down.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual void SetUp() {}
  virtual void TearDown() {}
};
Environment* AddGlobalTestEnvironment(Environment* environment);

/// Reads and removes GoogleTest's options; the rest stay for the harness.
void InitGoogleTest(int* argc, char** argv);
void InitGoogleTest();

// An empty tag that carries a list of types. It has no state, so it can be created and passed by
// value just to let a function template deduce the pack.
template <class... Ts>
struct Types {};

// ---- value-parameterised tests

template <class T>
class ParamGenerator {
 public:
  ParamGenerator() = default;
  // The values are computed up front and owned here as a vector. There is no lazy generation, so a
  // large range or product takes its full memory as soon as the generator is built.
  explicit ParamGenerator(std::vector<T> values) : values_(std::move(values)) {}
  [[nodiscard]] const std::vector<T>& values() const { return values_; }
  [[nodiscard]] auto begin() const { return values_.begin(); }
  [[nodiscard]] auto end() const { return values_.end(); }

 private:
  std::vector<T> values_;
};

namespace internal {
// Holds the arguments of Values() in their own types until the target is known. The element type
// comes from the fixture's ParamType, which Values() cannot see, so the conversion to
// ParamGenerator<T> does the work later.
template <class... Ts>
class ValueArray {
 public:
  explicit ValueArray(Ts... values) : values_(std::move(values)...) {}
  template <class T>
  operator ParamGenerator<T>() const {  // NOLINT(google-explicit-constructor)
    // Each stored value is cast to T by itself, so mixed arguments are fine as long as each one
    // casts. Values(1, 2.5) converted to ParamGenerator<double> gives 1.0 and 2.5. The tuple is
    // only read, so one ValueArray can be converted repeatedly.
    return ParamGenerator<T>(std::apply(
        [](const auto&... value) { return std::vector<T>{static_cast<T>(value)...}; }, values_));
  }

 private:
  std::tuple<Ts...> values_;
};

// Holds the generators given to Combine() and multiplies them out when the target tuple type is
// known. Since each one is converted to a ParamGenerator of its tuple element, Values(), Range()
// or a nested Combine() can stand in any place.
template <class... Generators>
class CartesianProduct {
 public:
  explicit CartesianProduct(Generators... generators) : generators_(std::move(generators)...) {}
  template <class... Ts>
  operator ParamGenerator<std::tuple<Ts...>>() const {  // NOLINT(google-explicit-constructor)
    // The product starts from one default-built tuple, not from an empty list: combine() extends
    // the tuples it finds, so an empty start would stay empty. It also means that the element
    // types must be default-constructible and assignable.
    std::vector<std::tuple<Ts...>> product{std::tuple<Ts...>{}};
    combine<0, Ts...>(product);
    return ParamGenerator<std::tuple<Ts...>>(std::move(product));
  }

 private:
  template <std::size_t I, class... Ts>
  void combine(std::vector<std::tuple<Ts...>>& product) const {
    if constexpr (I < sizeof...(Ts)) {
      using T = std::tuple_element_t<I, std::tuple<Ts...>>;
      // The implicit conversion happens here: a ValueArray learns its element type from the tuple,
      // and a ready ParamGenerator<T> is copied.
      const ParamGenerator<T> values = std::get<I>(generators_);
      std::vector<std::tuple<Ts...>> next;
      for (const auto& partial : product) {
        // The last generator varies fastest. Values(1, 2) combined with Values(3, 4) goes from one
        // blank tuple to (1, _), (2, _) and then to (1,3), (1,4), (2,3), (2,4). A generator
        // without values makes the whole product empty. This order decides the index in a test's
        // name.
        for (const T& value : values) {
          next.push_back(partial);
          std::get<I>(next.back()) = value;
        }
      }
      product = std::move(next);
      combine<I + 1, Ts...>(product);
    }
  }
  std::tuple<Generators...> generators_;
};
}  // namespace internal

template <class... Ts>
internal::ValueArray<Ts...> Values(Ts... values) {
  return internal::ValueArray<Ts...>(std::move(values)...);
}
template <class Container>
auto ValuesIn(const Container& container) {
  using T = std::decay_t<decltype(*std::begin(container))>;
  // The elements are copied, so the container may be gone by the time the tests run. T is the
  // decayed element type, and the conversion to another parameter type is not offered here, unlike
  // with Values().
  return ParamGenerator<T>(std::vector<T>(std::begin(container), std::end(container)));
}
template <class T, class Step = T>
ParamGenerator<T> Range(T start, T end, Step step = 1) {
  std::vector<T> values;
  // The end is excluded: Range(0, 10, 3) gives 0, 3, 6, 9, and a start that is not below the end
  // gives nothing. The step has to move the value upwards, since reaching the end is what stops
  // the loop. The cast brings types such as short back from the wider type that the addition
  // yields.
  for (T value = start; value < end; value = static_cast<T>(value + step)) values.push_back(value);
  return ParamGenerator<T>(std::move(values));
}
inline ParamGenerator<bool> Bool() {
  return ParamGenerator<bool>({false, true});
}
template <class... Generators>
internal::CartesianProduct<Generators...> Combine(Generators... generators) {
  return internal::CartesianProduct<Generators...>(std::move(generators)...);
}

// What a naming function receives: a copy of the parameter and its zero-based position in the
// generator.
template <class T>
struct TestParamInfo {
  TestParamInfo(const T& value, std::size_t position) : param(value), index(position) {}
  T param;
  std::size_t index;
};

/// The naming function that gives each instance its index.
struct PrintToStringParamName {
  template <class T>
  std::string operator()(const TestParamInfo<T>& info) const {
    return unittest::detail::valueText(info.param);
  }
};

template <class T>
class WithParamInterface {
 public:
  using ParamType = T;
  virtual ~WithParamInterface() = default;
  // Valid once runWithParam() has set the pointer; before that it is null and must not be
  // dereferenced. Being static, it can also be called from static members of a fixture while a
  // parameterised test runs.
  static const T& GetParam() { return *parameter(); }
  // Returns a reference to the pointer itself so that runWithParam() can assign through it. There
  // is one slot for each parameter type, not for each fixture: two fixtures over int share it,
  // which works because the slot is set again before each test's run.
  static const T*& parameter() {
    static const T* value = nullptr;
    return value;
  }
};

// The usual base of a TEST_P fixture. A fixture with a base of its own may instead inherit from
// Test and WithParamInterface<T> separately; the registration code needs ParamType and the Test
// interface, not this class.
template <class T>
class TestWithParam : public Test, public WithParamInterface<T> {};

// ---- death tests

class ExitedWithCode {
 public:
  explicit ExitedWithCode(int code) : code_(code) {}
  bool operator()(int status) const;

 private:
  int code_;
};

class KilledBySignal {
 public:
  explicit KilledBySignal(int signal) : signal_(signal) {}
  bool operator()(int status) const;

 private:
  int signal_;
};

namespace internal {

/// Whether a test's suite or name asks GoogleTest not to run it.
[[nodiscard]] bool disabledName(const char* suite, const char* name);

// The common end of plain, typed and parameterised registration. The hooks are plain function
// pointers taken from SuiteHooks<Fixture>, so tests of one fixture pass the same pair. Callers
// hand over c_str() of local or temporary strings, so the suite and name pointers are good just
// for the duration of the call.
void registerFixtureTest(const char* suite, const char* name, const char* file, unsigned line,
                         std::function<void()> body, void (*setUpSuite)(), void (*tearDownSuite)());

// The fixture is built, run and destroyed inside this call, which gives each run a fresh object.
// As a function template without arguments, it has a plain address that can be stored as the body
// of a test.
template <class Fixture>
void runFixture() {
  Fixture fixture;
  // Run() is called through the base, so a fixture that has a member named Run of its own does not
  // hide it.
  static_cast<Test&>(fixture).Run();
}

// Calls the suite hooks under both the older TestCase and the newer TestSuite names. A fixture
// normally declares one of the two, and the other call falls through to the empty function in
// Test. Tear-down goes in the reverse order of set-up.
template <class Fixture, class = void>
struct SuiteHooks {
  static void setUp() {
    Fixture::SetUpTestCase();
    Fixture::SetUpTestSuite();
  }
  static void tearDown() {
    Fixture::TearDownTestSuite();
    Fixture::TearDownTestCase();
  }
};

/// Registers the test class `TestClass`; the suite's set-up and tear-down
/// are its fixture's, once for all the fixture's tests.
template <class TestClass, class Fixture>
bool registerTest(const char* suite, const char* name, const char* file, unsigned line) {
  registerFixtureTest(suite, name, file, line, &runFixture<TestClass>, &SuiteHooks<Fixture>::setUp,
                      &SuiteHooks<Fixture>::tearDown);
  return true;
}

/// The patterns (TEST_P) and the instantiations of one parameterised fixture.
template <class Fixture>
struct Parameterised {
  using Param = typename Fixture::ParamType;
  // One TEST_P: its name, where it stands, and the runFixture instance that builds and runs its
  // class. The strings are literals from the macro, so keeping bare pointers is enough.
  struct Pattern {
    const char* name;
    const char* file;
    unsigned line;
    void (*run)();
  };
  // A static inside a function is built on first use. Registration happens during static
  // initialisation, whose order across source files is not fixed, so a plain static member might
  // be used before it was constructed.
  static std::vector<Pattern>& patterns() {
    static std::vector<Pattern> all;
    return all;
  }
};

/// Expands the parameterised tests once every file has registered its own;
/// the main calls it before the run.
void addExpansion(std::function<void()> expand);
void expandParameterised();

template <class Fixture, class Param>
void runWithParam(const Param* value, void (*run)()) {
  // The parameter has to be in place before run() because run() also constructs the fixture, and a
  // constructor or member initialiser may already call GetParam(). The pointer is not owned; the
  // caller keeps its target alive.
  WithParamInterface<Param>::parameter() = value;
  run();
}

// The default namer: the position in the generator, starting at 0. Positions differ within one
// instantiation, so the names do too.
struct IndexName {
  template <class T>
  std::string operator()(const TestParamInfo<T>& info) const {
    return std::to_string(info.index);
  }
};

// Queues the registration of each pattern of the fixture with each value of the generator. Fixture
// is given explicitly, so the generator's parameter type is fixed and the results of Values() and
// Combine() convert to it implicitly. Namer is deduced from an optional last argument. It is
// called from a const copy, so its call operator must be const.
template <class Fixture, class Namer = IndexName>
bool instantiate(const char* prefix, const char* suite, const char* file, unsigned line,
                 ParamGenerator<typename Fixture::ParamType> generator, Namer namer = {}) {
  using Param = typename Fixture::ParamType;
  // Captures by copy, as the expansion runs long after this function has returned. The prefix,
  // suite and file pointers stay good because the macro passes string literals.
  addExpansion([=] {
    // The tests share this one vector and point into it. The vector is not changed after this
    // line, so the element addresses stay fixed.
    auto values = std::make_shared<std::vector<Param>>(generator.values());
    // With prefix Small and fixture SumTest the suite is "Small/SumTest"; an empty prefix gives
    // just "SumTest", without a leading slash.
    const std::string suiteName =
        std::strlen(prefix) == 0 ? std::string(suite) : std::string(prefix) + "/" + suite;
    // A pattern Adds with values 5 and 9 becomes "Adds/0" and "Adds/1" under the default namer.
    // With no patterns or no values, nothing is registered and no error is raised here.
    for (const auto& pattern : Parameterised<Fixture>::patterns()) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        const std::string name =
            std::string(pattern.name) + "/" + namer(TestParamInfo<Param>((*values)[i], i));
        const Param* value = &(*values)[i];
        auto run = pattern.run;
        registerFixtureTest(
            suiteName.c_str(), name.c_str(), file, line,
            [values, value, run] { runWithParam<Fixture, Param>(value, run); },
            &SuiteHooks<Fixture>::setUp, &SuiteHooks<Fixture>::tearDown);
      }
    }
  });
  return true;
}

// The TEST_P side of the pairing: it notes the pattern under its fixture's type. No test exists
// until instantiate() has combined it with values.
template <class Fixture>
bool addPattern(const char* name, const char* file, unsigned line, void (*run)()) {
  Parameterised<Fixture>::patterns().push_back({name, file, line, run});
  return true;
}

// ---- typed tests

template <template <class> class Test, class Types>
struct TypedRegistration;
template <template <class> class TestOf, class... Ts>
struct TypedRegistration<TestOf, Types<Ts...>> {
  static bool add(const char* suite, const char* name, const char* file, unsigned line) {
    // Types are numbered from 0 in list order, and the comma fold runs left to right. A suite
    // Stack over Types<int, char> registers "Stack/0" for int and "Stack/1" for char. Each type
    // has its own TestFixture, so suite hooks are per type as well.
    std::size_t index = 0;
    (registerTest<TestOf<Ts>, typename TestOf<Ts>::TestFixture>(
         (std::string(suite) + "/" + std::to_string(index++)).c_str(), name, file, line),
     ...);
    return true;
  }
};

// The counterpart of Types for class templates: an empty tag that carries the tests of a
// type-parameterised suite from its registration to its instantiation.
template <template <class> class... Tests>
struct Templates {};

// Normalises the types argument of an instantiation. A bare int becomes Types<int>, while an
// existing Types<...> list matches the specialisation below and stays as it is, not wrapped a
// second time.
template <class T>
struct TypesOf {
  using type = Types<T>;  // a single type, as GoogleTest allows
};
template <class... Ts>
struct TypesOf<Types<Ts...>> {
  using type = Types<Ts...>;
};
template <class T>
typename TypesOf<T>::type typesOf() {
  return {};
}

/// Each test of a type-parameterised suite for each type: suite
/// "<prefix>/<fixture>/<index>", the tests by their names.
template <class Registered, class... Ts>
bool instantiateTyped(Types<Ts...> /*types*/, const char* prefix, const char* fixture,
                      const char* file, unsigned line) {
  // The index belongs to the type, not to the test: it advances once per call of forType, so the
  // tests for one type share a suite. Prefix My, fixture Stack and two types give "My/Stack/0" and
  // "My/Stack/1".
  std::size_t index = 0;
  // Types and templates cannot be passed as values, so std::type_identity carries T into the outer
  // lambda, and an empty Registered object lets the inner one deduce the list of test templates.
  // Each pair then yields one concrete class, Tests<T>.
  const auto forType = [&]<class T>(std::type_identity<T>) {
    const std::string suite = std::string(prefix) + "/" + fixture + "/" + std::to_string(index++);
    [&]<template <class> class... Tests>(Templates<Tests...>) {
      (registerTest<Tests<T>, typename Tests<T>::TestFixture>(suite.c_str(), Tests<T>::testName,
                                                              file, line),
       ...);
    }(Registered{});
  };
  (forType(std::type_identity<Ts>{}), ...);
  return true;
}

// ---- assertions

/// Where an assertion stands, whether it ends the test, and its result.
class AssertHelper {
 public:
  AssertHelper(bool fatal, const runtime::SourceLocation& where, const char* message)
      : fatal_(fatal), where_(where), message_(message) {}
  /// Reports the failure with the streamed message; a fatal one ends the test.
  void operator=(const Message& message) const;  // NOLINT(misc-unconventional-assign-operator)

 private:
  bool fatal_;
  runtime::SourceLocation where_;
  // Not owned. It points into the AssertionResult declared in the condition of the assertion's if,
  // which stays in scope through the else branch where this helper is used.
  const char* message_;
};

/// Ends the test as skipped with the streamed reason.
struct SkipHelper {
  [[noreturn]] void operator=(const Message& message) const {  // NOLINT
    const std::string reason = message.GetString();
    unittest::skip(reason);
  }
};

/// "<text> was <value>" unless the operand is a literal.
template <class T>
void addOperand(AssertionResult& result, const char* text, const T& value) {
  // The decision rests on the first characters of the source text. For n == 5 with n equal to 4,
  // "n was 4" is added and nothing is said of the 5, which the expression already shows. Reading
  // text[1] after a minus sign is within bounds, as at worst it is the terminating zero.
  const char first = text[0];
  const bool literal = (first >= '0' && first <= '9') || first == '"' || first == '\'' ||
                       (first == '-' && text[1] >= '0' && text[1] <= '9') ||
                       std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0 ||
                       std::strcmp(text, "nullptr") == 0;
  if (!literal) result << "\n" << text << " was " << unittest::detail::valueText(value);
}

// The shared core of the six comparisons. The comparator is passed in so that the operands are
// compared once, and the values are turned into text only after a failure, so a passing assertion
// pays nothing for formatting.
template <class Compare, class A, class B>
AssertionResult compare(const char* op, const char* aText, const char* bText, const A& a,
                        const B& b, Compare holds) {
  if (holds(a, b)) return AssertionSuccess();
  AssertionResult result = AssertionFailure() << aText << " " << op << " " << bText;
  addOperand(result, aText, a);
  addOperand(result, bText, b);
  return result;
}

// Comparisons of mixed signedness are the user's, as in GoogleTest.
#define GTEST_COMPAT_COMPARISON(name, op)                                              \
  template <class A, class B>                                                          \
  AssertionResult name(const char* aText, const char* bText, const A& a, const B& b) { \
    _Pragma("GCC diagnostic push")                                                     \
        _Pragma("GCC diagnostic ignored \"-Wsign-compare\"") return compare(           \
            #op, aText, bText, a, b,                                                   \
            [](const auto& x, const auto& y) { return static_cast<bool>(x op y); });   \
    _Pragma("GCC diagnostic pop")                                                      \
  }
// Each line below defines one function template that the assertion macros name by its first
// argument; the operator serves both as code and, stringified, as message text. Operands arrive by
// reference, already evaluated, so an operand with side effects runs once.
GTEST_COMPAT_COMPARISON(cmpEq, ==)
GTEST_COMPAT_COMPARISON(cmpNe, !=)
GTEST_COMPAT_COMPARISON(cmpLt, <)
GTEST_COMPAT_COMPARISON(cmpLe, <=)
GTEST_COMPAT_COMPARISON(cmpGt, >)
GTEST_COMPAT_COMPARISON(cmpGe, >=)
#undef GTEST_COMPAT_COMPARISON

template <class A>
AssertionResult cmpEq(const char* aText, const char* bText, const A& a, std::nullptr_t) {
  // Chosen over the generic cmpEq when the second operand is nullptr, being the more specialised
  // overload. The comparison is made against the literal, so any type that compares with nullptr
  // will do, smart pointers included.
  return compare("==", aText, bText, a, nullptr,
                 [](const auto& x, std::nullptr_t) { return x == nullptr; });
}

// The value arrives already converted; expected tells EXPECT_TRUE from EXPECT_FALSE.
AssertionResult boolean(const char* text, bool value, bool expected);
// One function serves eight macros: equal is false for the STRNE and STRCASENE forms, and
// ignoreCase is true for the STRCASE forms. The overload below does the same for wide strings.
AssertionResult strEq(const char* aText, const char* bText, const char* a, const char* b,
                      bool ignoreCase, bool equal);
AssertionResult strEq(const char* aText, const char* bText, const wchar_t* a, const wchar_t* b,
                      bool ignoreCase, bool equal);
// Operands come in as double even from the FLOAT macros, where a float widens without loss. The
// single flag records which precision the caller asked for.
AssertionResult floatEq(const char* aText, const char* bText, double a, double b, bool single);
AssertionResult near(const char* aText, const char* bText, const char* errorText, double a,
                     double b, double error);

/// A kind no statement throws, for the throws family's "any exception".
struct NeverThrown {};
/// The throws family: what the statement did.
enum class Thrown { nothing, expected, other };
// The kind tells the macros apart: the type's text from EXPECT_THROW, an empty text from
// EXPECT_ANY_THROW and null from EXPECT_NO_THROW. An implementation has to check for null before
// it reads it.
AssertionResult throwResult(const char* statement, const char* kind, Thrown thrown,
                            const std::string& what);
// The macros call this from inside a catch-all handler, where the exception is still current.
// Outside a handler there would be none to describe.
std::string currentWhat();

// With anyDeath set, the macros pass nullptr as the predicate, which makes an empty std::function.
// Calling an empty one throws, so the flag has to be consulted first.
AssertionResult death(const char* statement, const std::function<void()>& run,
                      const std::function<bool(int)>& predicate, const std::string& pattern,
                      bool anyDeath);

template <class Pred, class... Args>
AssertionResult predicate(const char* predText, const char* const (&texts)[sizeof...(Args)],
                          Pred&& pred, const Args&... args) {
  if (pred(args...)) return AssertionSuccess();
  AssertionResult result = AssertionFailure() << predText << "(...) is false";
  // The fold runs left to right, so i walks the texts in step with the arguments.
  // EXPECT_PRED2(less, a, b) with a = 3 and b = 2 fails with "less(...) is false", then "a was 3"
  // and "b was 2".
  std::size_t i = 0;
  ((result << "\n" << texts[i++] << " was " << unittest::detail::valueText(args)), ...);
  return result;
}

// Holds a trace message for as long as the object lives. The text, position first, is built at
// construction, so later changes to the variables it mentions do not show.
class ScopedTrace {
 public:
  ScopedTrace(const runtime::SourceLocation& where, const Message& message)
      : message_(unittest::compat::positionOf(where) + ": " + message.GetString()) {}
  // Accepts any streamable value by rendering it through a Message and delegating to the
  // constructor above. An argument that is already a Message prefers that constructor directly, as
  // a non-template wins an equal match.
  template <class T>
  ScopedTrace(const runtime::SourceLocation& where, const T& message)
      : ScopedTrace(where, Message() << message) {}

 private:
  unittest::compat::ScopedMessage message_;
};

}  // namespace internal

}  // namespace testing

int RUN_ALL_TESTS();

// Pasting with ## stops the expansion of its operands. The extra level below lets arguments such
// as __LINE__ or a nested join expand first, so that the number is pasted and not the word.
#define GTEST_COMPAT_JOIN2(a, b) a##b
#define GTEST_COMPAT_JOIN(a, b) GTEST_COMPAT_JOIN2(a, b)
// TEST(Sum, Adds) names its class Sum_Adds_Test. Two tests with the same suite and name in one
// scope therefore clash at compile time.
#define GTEST_COMPAT_CLASS(suite, name) GTEST_COMPAT_JOIN(suite, GTEST_COMPAT_JOIN(_, name##_Test))

// The macro ends in the header of TestBody(), so the braces that the user writes next become its
// body. Between the class and that header stands a constant whose initialiser registers the test
// before main.
#define GTEST_COMPAT_TEST(suite, name, parent)                                          \
  class GTEST_COMPAT_CLASS(suite, name) : public parent {                               \
   public:                                                                              \
    void TestBody() override;                                                           \
  };                                                                                    \
  [[maybe_unused]] static const bool GTEST_COMPAT_JOIN(GTEST_COMPAT_CLASS(suite, name), \
                                                       _registered) =                   \
      ::testing::internal::registerTest<GTEST_COMPAT_CLASS(suite, name), parent>(       \
          #suite, #name, __FILE__, __LINE__);                                           \
  void GTEST_COMPAT_CLASS(suite, name)::TestBody()

// The parent is the bare Test, whose suite hooks are empty. TEST_F passes the fixture both as the
// suite's name and as the parent class, which is why a fixture's name is also its suite name in
// reports.
#define TEST(suite, name) GTEST_COMPAT_TEST(suite, name, ::testing::Test)
#define GTEST_TEST(suite, name) TEST(suite, name)
#define TEST_F(fixture, name) GTEST_COMPAT_TEST(fixture, name, fixture)

// Differs from TEST_F in what it registers: a pattern with the function that runs it, not a test.
// Values arrive through INSTANTIATE_TEST_SUITE_P, in the same source file or another one.
#define TEST_P(fixture, name)                                                             \
  class GTEST_COMPAT_CLASS(fixture, name) : public fixture {                              \
   public:                                                                                \
    void TestBody() override;                                                             \
  };                                                                                      \
  [[maybe_unused]] static const bool GTEST_COMPAT_JOIN(GTEST_COMPAT_CLASS(fixture, name), \
                                                       _registered) =                     \
      ::testing::internal::addPattern<fixture>(                                           \
          #name, __FILE__, __LINE__,                                                      \
          &::testing::internal::runFixture<GTEST_COMPAT_CLASS(fixture, name)>);           \
  void GTEST_COMPAT_CLASS(fixture, name)::TestBody()

// The variadic part takes the generator and, after it, an optional naming function. It also lets a
// generator contain commas that are not inside parentheses. The constant's name joins prefix and
// fixture, so a pair can occur once in a scope.
#define INSTANTIATE_TEST_SUITE_P(prefix, fixture, ...)                                        \
  [[maybe_unused]] static const bool GTEST_COMPAT_JOIN(gtest_instance_##prefix##_, fixture) = \
      ::testing::internal::instantiate<fixture>(#prefix, #fixture, __FILE__, __LINE__,        \
                                                __VA_ARGS__)
#define INSTANTIATE_TEST_CASE_P INSTANTIATE_TEST_SUITE_P

// Stores the type list under an alias made from the fixture's name. TYPED_TEST looks that alias
// up, so this line must come before the fixture's first test. The list is a single macro argument:
// one with several types needs an alias of its own first, because further arguments are dropped.
#define TYPED_TEST_SUITE(fixture, types, ...) using GTEST_COMPAT_JOIN(gtest_types_, fixture) = types
#define TYPED_TEST_CASE TYPED_TEST_SUITE
// Defines a class template and registers it for the whole type list with one constant. TestFixture
// gives the body access to members of the base, which depends on the type parameter and so is not
// searched for unqualified names.
#define TYPED_TEST(fixture, name)                                                                  \
  template <class gtest_TypeParam_>                                                                \
  class GTEST_COMPAT_CLASS(fixture, name) : public fixture<gtest_TypeParam_> {                     \
   public:                                                                                         \
    using TestFixture = fixture<gtest_TypeParam_>;                                                 \
    using TypeParam = gtest_TypeParam_;                                                            \
    void TestBody() override;                                                                      \
  };                                                                                               \
  [[maybe_unused]] static const bool GTEST_COMPAT_JOIN(GTEST_COMPAT_CLASS(fixture, name),          \
                                                       _registered) =                              \
      ::testing::internal::TypedRegistration<GTEST_COMPAT_CLASS(fixture, name),                    \
                                             GTEST_COMPAT_JOIN(gtest_types_,                       \
                                                               fixture)>::add(#fixture, #name,     \
                                                                              __FILE__, __LINE__); \
  template <class gtest_TypeParam_>                                                                \
  void GTEST_COMPAT_CLASS(fixture, name)<gtest_TypeParam_>::TestBody()

// Type-parameterised suites: the tests are written once, registered by
// name, and instantiated over a list of types elsewhere.
#define TYPED_TEST_SUITE_P(fixture) static_assert(true, "")
#define TYPED_TEST_CASE_P TYPED_TEST_SUITE_P
// Registers nothing, as no types are known yet. The test's name is kept in testName because
// instantiateTyped() receives just the class templates and has no other way to learn it.
#define TYPED_TEST_P(fixture, name)                                            \
  template <class gtest_TypeParam_>                                            \
  class GTEST_COMPAT_CLASS(fixture, name) : public fixture<gtest_TypeParam_> { \
   public:                                                                     \
    using TestFixture = fixture<gtest_TypeParam_>;                             \
    using TypeParam = gtest_TypeParam_;                                        \
    static constexpr const char* testName = #name;                             \
    void TestBody() override;                                                  \
  };                                                                           \
  template <class gtest_TypeParam_>                                            \
  void GTEST_COMPAT_CLASS(fixture, name)<gtest_TypeParam_>::TestBody()
// Collects the named tests in an alias that the instantiation looks up by fixture. A TYPED_TEST_P
// that is missing from this list is not instantiated, and a listed name without a test does not
// compile.
#define REGISTER_TYPED_TEST_SUITE_P(fixture, ...)       \
  using GTEST_COMPAT_JOIN(gtest_registered_, fixture) = \
      ::testing::internal::Templates<GTEST_COMPAT_CLASSES(fixture, __VA_ARGS__)>
#define REGISTER_TYPED_TEST_CASE_P REGISTER_TYPED_TEST_SUITE_P
// Has to follow the registration, whose alias it uses. The types argument may be a Types<...>
// alias or a single type, which typesOf() turns into a list.
#define INSTANTIATE_TYPED_TEST_SUITE_P(prefix, fixture, types, ...)                         \
  [[maybe_unused]] static const bool GTEST_COMPAT_JOIN(gtest_typed_##prefix##_, fixture) =  \
      ::testing::internal::instantiateTyped<GTEST_COMPAT_JOIN(gtest_registered_, fixture)>( \
          ::testing::internal::typesOf<types>(), #prefix, #fixture, __FILE__, __LINE__)
#define INSTANTIATE_TYPED_TEST_CASE_P INSTANTIATE_TYPED_TEST_SUITE_P
// Picks the macro for the number of names by shifting a countdown. With three names, these and 8,
// 7, 6, 5, 4 fill the first eight places, so the ninth, n, is 3 and GTEST_COMPAT_CLASSES_3 is
// called. The table reaches to eight names; more need a longer countdown, more parameters and
// further macros.
#define GTEST_COMPAT_CLASSES(fixture, ...) \
  GTEST_COMPAT_CLASSES_N(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1)(fixture, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_N(a, b, c, d, e, f, g, h, n, ...) GTEST_COMPAT_CLASSES_##n
// The end of the chain. Macros cannot recurse, so each size has its own macro that emits one class
// name and hands the rest to the next smaller size.
#define GTEST_COMPAT_CLASSES_1(x, a) GTEST_COMPAT_CLASS(x, a)
#define GTEST_COMPAT_CLASSES_2(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_1(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_3(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_2(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_4(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_3(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_5(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_4(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_6(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_5(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_7(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_6(x, __VA_ARGS__)
#define GTEST_COMPAT_CLASSES_8(x, a, ...) \
  GTEST_COMPAT_CLASS(x, a), GTEST_COMPAT_CLASSES_7(x, __VA_ARGS__)

// The assertion's `if` takes no `else` of the user's: the switch closes it.
#define GTEST_COMPAT_ASSERT(result, fatal)                                           \
  switch (0)                                                                         \
  case 0:                                                                            \
  default:                                                                           \
    if (const ::testing::AssertionResult gtest_ar = (result))                        \
      ;                                                                              \
    else                                                                             \
      ::testing::internal::AssertHelper(fatal, ::runtime::SourceLocation::current(), \
                                        gtest_ar.message()) = ::testing::Message()

// The operands have already passed through EXPECT_EQ or its like, so macros in them are expanded
// before # takes their text: a message shows the value of a named macro constant, not its name.
#define GTEST_COMPAT_CMP(cmp, a, b, fatal) \
  GTEST_COMPAT_ASSERT(::testing::internal::cmp(#a, #b, a, b), fatal)

#define EXPECT_EQ(a, b) GTEST_COMPAT_CMP(cmpEq, a, b, false)
#define EXPECT_NE(a, b) GTEST_COMPAT_CMP(cmpNe, a, b, false)
#define EXPECT_LT(a, b) GTEST_COMPAT_CMP(cmpLt, a, b, false)
#define EXPECT_LE(a, b) GTEST_COMPAT_CMP(cmpLe, a, b, false)
#define EXPECT_GT(a, b) GTEST_COMPAT_CMP(cmpGt, a, b, false)
#define EXPECT_GE(a, b) GTEST_COMPAT_CMP(cmpGe, a, b, false)
#define ASSERT_EQ(a, b) GTEST_COMPAT_CMP(cmpEq, a, b, true)
#define ASSERT_NE(a, b) GTEST_COMPAT_CMP(cmpNe, a, b, true)
#define ASSERT_LT(a, b) GTEST_COMPAT_CMP(cmpLt, a, b, true)
#define ASSERT_LE(a, b) GTEST_COMPAT_CMP(cmpLe, a, b, true)
#define ASSERT_GT(a, b) GTEST_COMPAT_CMP(cmpGt, a, b, true)
#define ASSERT_GE(a, b) GTEST_COMPAT_CMP(cmpGe, a, b, true)

// The explicit cast admits conditions whose conversion to bool is explicit, such as smart
// pointers, which would not convert implicitly to the function's bool parameter.
#define GTEST_COMPAT_BOOL(condition, expected, fatal) \
  GTEST_COMPAT_ASSERT(                                \
      ::testing::internal::boolean(#condition, static_cast<bool>(condition), expected), fatal)
#define EXPECT_TRUE(condition) GTEST_COMPAT_BOOL(condition, true, false)
#define EXPECT_FALSE(condition) GTEST_COMPAT_BOOL(condition, false, false)
#define ASSERT_TRUE(condition) GTEST_COMPAT_BOOL(condition, true, true)
#define ASSERT_FALSE(condition) GTEST_COMPAT_BOOL(condition, false, true)

// The three flags at the end are ignoreCase, equal and fatal, in that order. EXPECT_STRCASENE, for
// instance, passes true, false, false: ignore case, expect a difference, let the test go on.
#define GTEST_COMPAT_STR(a, b, ignoreCase, equal, fatal) \
  GTEST_COMPAT_ASSERT(::testing::internal::strEq(#a, #b, a, b, ignoreCase, equal), fatal)
#define EXPECT_STREQ(a, b) GTEST_COMPAT_STR(a, b, false, true, false)
#define EXPECT_STRNE(a, b) GTEST_COMPAT_STR(a, b, false, false, false)
#define EXPECT_STRCASEEQ(a, b) GTEST_COMPAT_STR(a, b, true, true, false)
#define EXPECT_STRCASENE(a, b) GTEST_COMPAT_STR(a, b, true, false, false)
#define ASSERT_STREQ(a, b) GTEST_COMPAT_STR(a, b, false, true, true)
#define ASSERT_STRNE(a, b) GTEST_COMPAT_STR(a, b, false, false, true)
#define ASSERT_STRCASEEQ(a, b) GTEST_COMPAT_STR(a, b, true, true, true)
#define ASSERT_STRCASENE(a, b) GTEST_COMPAT_STR(a, b, true, false, true)

// The last flag inside floatEq() selects single precision, and the one after the parenthesis makes
// the failure fatal. They are easily swapped, since both are plain booleans.
#define EXPECT_FLOAT_EQ(a, b) \
  GTEST_COMPAT_ASSERT(::testing::internal::floatEq(#a, #b, a, b, true), false)
#define EXPECT_DOUBLE_EQ(a, b) \
  GTEST_COMPAT_ASSERT(::testing::internal::floatEq(#a, #b, a, b, false), false)
#define ASSERT_FLOAT_EQ(a, b) \
  GTEST_COMPAT_ASSERT(::testing::internal::floatEq(#a, #b, a, b, true), true)
#define ASSERT_DOUBLE_EQ(a, b) \
  GTEST_COMPAT_ASSERT(::testing::internal::floatEq(#a, #b, a, b, false), true)
#define EXPECT_NEAR(a, b, error) \
  GTEST_COMPAT_ASSERT(::testing::internal::near(#a, #b, #error, a, b, error), false)
#define ASSERT_NEAR(a, b, error) \
  GTEST_COMPAT_ASSERT(::testing::internal::near(#a, #b, #error, a, b, error), true)

// The harness's own end of a test passes through every handler here.
#define GTEST_COMPAT_THROW(statement, kind, kindText, fatal)                                     \
  GTEST_COMPAT_ASSERT(                                                                           \
      ([&] {                                                                                     \
        ::testing::internal::Thrown gtest_thrown = ::testing::internal::Thrown::nothing;         \
        std::string gtest_what;                                                                  \
        try {                                                                                    \
          statement;                                                                             \
        } catch (kind) {                                                                         \
          gtest_thrown = ::testing::internal::Thrown::expected;                                  \
        } catch (...) {                                                                          \
          if (::unittest::compat::endingTest()) throw;                                           \
          gtest_thrown = ::testing::internal::Thrown::other;                                     \
          gtest_what = ::testing::internal::currentWhat();                                       \
        }                                                                                        \
        return ::testing::internal::throwResult(#statement, kindText, gtest_thrown, gtest_what); \
      }()),                                                                                      \
      fatal)
// Catching by const reference also accepts exceptions derived from the given kind and makes no
// copy. The kind's own text is passed separately, so the message shows it without the added const
// and reference.
#define EXPECT_THROW(statement, kind) GTEST_COMPAT_THROW(statement, const kind&, #kind, false)
#define ASSERT_THROW(statement, kind) GTEST_COMPAT_THROW(statement, const kind&, #kind, true)
// Any exception: the harness's own end is no exception of the statement.
#define GTEST_COMPAT_ANY_THROW(statement, fatal) \
  GTEST_COMPAT_THROW(statement, const ::testing::internal::NeverThrown&, "", fatal)
// Since NeverThrown matches nothing, an exception from the statement is reported as Thrown::other
// with an empty kind, and a statement that completes as Thrown::nothing.
#define EXPECT_ANY_THROW(statement) GTEST_COMPAT_ANY_THROW(statement, false)
#define ASSERT_ANY_THROW(statement) GTEST_COMPAT_ANY_THROW(statement, true)
// The catch-all would also swallow the exception by which the harness ends a test, for example
// after a fatal assertion inside the statement. It is rethrown first, so the test still ends there
// and no failure is added for it.
#define GTEST_COMPAT_NO_THROW(statement, fatal)                                        \
  GTEST_COMPAT_ASSERT(([&] {                                                           \
                        try {                                                          \
                          statement;                                                   \
                        } catch (...) {                                                \
                          if (::unittest::compat::endingTest()) throw;                 \
                          return ::testing::internal::throwResult(                     \
                              #statement, nullptr, ::testing::internal::Thrown::other, \
                              ::testing::internal::currentWhat());                     \
                        }                                                              \
                        return ::testing::AssertionSuccess();                          \
                      }()),                                                            \
                      fatal)
#define EXPECT_NO_THROW(statement) GTEST_COMPAT_NO_THROW(statement, false)
#define ASSERT_NO_THROW(statement) GTEST_COMPAT_NO_THROW(statement, true)

// The statement is wrapped in a lambda that captures by reference, so it can use the test's
// locals, and death() decides when it runs.
#define GTEST_COMPAT_DEATH(statement, predicate, pattern, anyDeath, fatal)               \
  GTEST_COMPAT_ASSERT(::testing::internal::death(                                        \
                          #statement, [&] { statement; }, predicate, pattern, anyDeath), \
                      fatal)
#define EXPECT_DEATH(statement, pattern) \
  GTEST_COMPAT_DEATH(statement, nullptr, pattern, true, false)
#define ASSERT_DEATH(statement, pattern) GTEST_COMPAT_DEATH(statement, nullptr, pattern, true, true)
// The predicate receives the exit status, as in EXPECT_EXIT(run(), testing::ExitedWithCode(3),
// "bad input"). With anyDeath false, death() is told not to accept just any end.
#define EXPECT_EXIT(statement, predicate, pattern) \
  GTEST_COMPAT_DEATH(statement, predicate, pattern, false, false)
#define ASSERT_EXIT(statement, predicate, pattern) \
  GTEST_COMPAT_DEATH(statement, predicate, pattern, false, true)
#define EXPECT_DEATH_IF_SUPPORTED EXPECT_DEATH
#define ASSERT_DEATH_IF_SUPPORTED ASSERT_DEATH
#define EXPECT_DEBUG_DEATH EXPECT_DEATH
#define ASSERT_DEBUG_DEATH ASSERT_DEATH

// The braces around the texts form the array that predicate() takes, whose length must equal the
// number of values that follow. The predicate itself is passed as a value, so an overloaded
// function needs a cast to choose one.
#define GTEST_COMPAT_PRED(fatal, pred, ...)                                                        \
  GTEST_COMPAT_ASSERT(                                                                             \
      ::testing::internal::predicate(#pred, {GTEST_COMPAT_TEXTS(__VA_ARGS__)}, pred, __VA_ARGS__), \
      fatal)
// Counts its arguments by the same shifting countdown as GTEST_COMPAT_CLASSES. With two arguments,
// these and 5, 4, 3 fill five places, and n becomes 2.
#define GTEST_COMPAT_TEXTS(...) GTEST_COMPAT_TEXTS_N(__VA_ARGS__, 5, 4, 3, 2, 1)(__VA_ARGS__)
#define GTEST_COMPAT_TEXTS_N(a, b, c, d, e, n, ...) GTEST_COMPAT_TEXTS_##n
#define GTEST_COMPAT_TEXTS_1(a) #a
#define GTEST_COMPAT_TEXTS_2(a, b) #a, #b
#define GTEST_COMPAT_TEXTS_3(a, b, c) #a, #b, #c
#define GTEST_COMPAT_TEXTS_4(a, b, c, d) #a, #b, #c, #d
#define GTEST_COMPAT_TEXTS_5(a, b, c, d, e) #a, #b, #c, #d, #e
#define EXPECT_PRED1(pred, a) GTEST_COMPAT_PRED(false, pred, a)
#define EXPECT_PRED2(pred, a, b) GTEST_COMPAT_PRED(false, pred, a, b)
#define EXPECT_PRED3(pred, a, b, c) GTEST_COMPAT_PRED(false, pred, a, b, c)
#define ASSERT_PRED1(pred, a) GTEST_COMPAT_PRED(true, pred, a)
#define ASSERT_PRED2(pred, a, b) GTEST_COMPAT_PRED(true, pred, a, b)
#define ASSERT_PRED3(pred, a, b, c) GTEST_COMPAT_PRED(true, pred, a, b, c)
// The formatter is called with the texts first and then the values, and what it returns must
// initialise an AssertionResult. Its message is used as it is, so the formatter is responsible for
// naming the operands.
#define EXPECT_PRED_FORMAT1(format, a) GTEST_COMPAT_ASSERT(format(#a, a), false)
#define EXPECT_PRED_FORMAT2(format, a, b) GTEST_COMPAT_ASSERT(format(#a, #b, a, b), false)
#define ASSERT_PRED_FORMAT1(format, a) GTEST_COMPAT_ASSERT(format(#a, a), true)
#define ASSERT_PRED_FORMAT2(format, a, b) GTEST_COMPAT_ASSERT(format(#a, #b, a, b), true)

// The text is placed after a << without parentheses, so it may itself be a chain of several
// pieces, which ADD_FAILURE_AT relies on.
#define GTEST_COMPAT_MESSAGE(fatal, text) \
  GTEST_COMPAT_ASSERT(::testing::AssertionFailure() << text, fatal)
#define ADD_FAILURE() GTEST_COMPAT_MESSAGE(false, "Failure")
#define FAIL() GTEST_COMPAT_MESSAGE(true, "Failure")
#define GTEST_FAIL() FAIL()
#define SUCCEED() static_cast<void>(0)
#define GTEST_SUCCEED() SUCCEED()
// The given file and line become part of the message; the location passed to AssertHelper is still
// that of the macro's own use.
#define ADD_FAILURE_AT(file, line) GTEST_COMPAT_MESSAGE(false, "Failure at " << file << ":" << line)
// The same empty switch as in the assertions, here with nothing to decide: the skip happens
// whenever the line is reached. Text streamed after the macro becomes the reason.
#define GTEST_SKIP() \
  switch (0)         \
  case 0:            \
  default:           \
    ::testing::internal::SkipHelper() = ::testing::Message()

// The line number in the variable's name lets several traces stand in one scope, as long as they
// are on different lines. The object lasts to the end of the enclosing block, and so does the
// trace.
#define SCOPED_TRACE(message)                                                       \
  const ::testing::internal::ScopedTrace GTEST_COMPAT_JOIN(gtest_trace_, __LINE__)( \
      ::runtime::SourceLocation::current(), message)

// Expands to a bare variable name, so a suite qualifies it itself:
// testing::GTEST_FLAG(death_test_style) becomes testing::FLAGS_gtest_death_test_style.
#define GTEST_FLAG(name) FLAGS_gtest_##name
#define GTEST_FLAG_SET(name, value) (void)(value)
#define GTEST_FLAG_GET(name) FLAGS_gtest_##name
namespace testing {
// Inline, so that the source files including this header share one variable and do not define it
// twice. The pointer is not const, which lets a suite assign another style to it.
inline const char* FLAGS_gtest_death_test_style = "threadsafe";
}  // namespace testing
