// The run state: registration of the console reporter, the reporter walk,
// the abort setting and the filter set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness/unittest.hpp"
#include "runtime/cmdline.hpp"
#include "runtime/exceptions.hpp"

namespace {

using unittest::formatters;

// The reporter list and the filters are globals shared by every test of the process. Clearing them
// on both sides keeps each test independent of order, and drops reporters that still refer to
// local variables of a finished test.
class RunState : public ::testing::Test {
 protected:
  void SetUp() override {
    formatters.clear();
    // No value and an empty set are different states: without a value the filters have not been
    // read yet, while an empty set selects every test.
    unittest::testsFilters.reset();
  }
  void TearDown() override {
    formatters.clear();
    unittest::testsFilters.reset();
  }
};

// The second call must be a no-op. Comparing the pointer as well as the size catches a reporter
// that was replaced by a new one, which the size alone would miss.
TEST_F(RunState, EnsureInitializedRegistersOneConsoleReporterOnce) {
  unittest::ensureInitialized();
  ASSERT_EQ(formatters.size(), 1U);
  EXPECT_NE(dynamic_cast<unittest::ConsoleOutputFormatter*>(formatters[0].get()), nullptr);
  unittest::OutputFormatter* first = formatters[0].get();
  unittest::ensureInitialized();
  ASSERT_EQ(formatters.size(), 1U);
  EXPECT_EQ(formatters[0].get(), first);
  ASSERT_TRUE(unittest::testsFilters.has_value()) << "the filters are read once";
  EXPECT_TRUE(unittest::testsFilters->empty());
}

TEST_F(RunState, AnEmptyFilterSetSelectsEverything) {
  unittest::testsFilters.emplace();
  EXPECT_TRUE(unittest::shouldRun("s", "t"));
  // A filter with "::" needs both suite and test to fit, while a bare one fits that test in any
  // suite. So ("s", "t") fits neither filter, ("s", "x") fits the first and ("other", "y") the
  // second.
  unittest::testsFilters = std::unordered_set<std::string>{"s::x", "y"};
  EXPECT_FALSE(unittest::shouldRun("s", "t"));
  EXPECT_TRUE(unittest::shouldRun("s", "x"));
  EXPECT_TRUE(unittest::shouldRun("other", "y"));
}

/// Registers another reporter while it is being called.
class Registrar final : public unittest::OutputFormatter {
 public:
  void suiteStarted(const std::string& /*name*/) override {
    // This runs inside the walk over the same vector, so the length goes from 1 to 2 and the
    // storage may move. The Registrar itself stays put, because the vector owns it through a
    // pointer.
    formatters.push_back(std::make_unique<unittest::OutputFormatter>());
  }
};

TEST_F(RunState, AReporterThatChangesTheListRaisesAssertionDefect) {
  formatters.push_back(std::make_unique<Registrar>());
  try {
    unittest::runSuite("changing", [] {});
    // Reached only when nothing was thrown; a different exception type passes the handler and
    // fails the test as well.
    ADD_FAILURE() << "no AssertionDefect";
  } catch (const runtime::AssertionDefect& e) {
    EXPECT_NE(e.msg.find("`formatters.len == count` "), std::string::npos) << e.msg;
  }
}

TEST_F(RunState, ANullReporterRaisesNilAccessDefect) {
  // A null entry is accepted by the list itself and is noticed only when an event is dispatched to
  // it.
  formatters.push_back(nullptr);
  try {
    unittest::runSuite("null", [] {});
    ADD_FAILURE() << "no NilAccessDefect";
  } catch (const runtime::NilAccessDefect& e) {
    EXPECT_EQ(e.msg, "cannot dispatch; dispatcher is nil");
  }
}

TEST_F(RunState, SuiteEndIsAnnouncedWhenTheBodyRaises) {
  struct Ends final : unittest::OutputFormatter {
    // The list owns the reporter, so the count lives outside it and is reached by reference.
    explicit Ends(int& count) : count(count) {}
    void suiteEnded() override { ++count; }
    int& count;
  };
  int ends = 0;
  formatters.push_back(std::make_unique<Ends>(ends));
  // The raise happens outside any runTest, so it leaves runSuite and reaches the caller, after the
  // end of the suite was announced.
  EXPECT_THROW(unittest::runSuite("raising", [] { runtime::raiseOverflow(); }),
               runtime::OverflowDefect);
  // Exactly one means the end was neither skipped nor announced twice.
  EXPECT_EQ(ends, 1);
}

/// Keeps what the reporter interface hands over, event by event.
class Recorder final : public unittest::OutputFormatter {
 public:
  // Only a reference is kept, so the vector must outlive every event sent to this reporter.
  explicit Recorder(std::vector<std::string>& events) : events_(events) {}
  void failureReported(const unittest::FailureReport& failure) override {
    std::string event = "failure " + std::to_string(failure.checkpoints.size());
    // The exception is null when the failure came from reportFailure and not from an escaped
    // exception; the event then holds just the number of checkpoints.
    if (failure.exception != nullptr) {
      event += " " + failure.exception->kind + " \"" + failure.exception->message + "\"";
    }
    events_.push_back(event + (failure.endsRun ? " ends the run" : ""));
  }
  void testEnded(const unittest::TestResult& result) override {
    events_.push_back(result.testName + " " + std::string(unittest::statusName(result.status)));
  }

 private:
  std::vector<std::string>& events_;
};

// Failures are recorded before the end of their test, so a failing test leaves two events and a
// passing or skipped one leaves a single event. The four tests below therefore give six events.
TEST_F(RunState, ReportersLearnTheEscapedExceptionAndHowTestsEnd) {
  std::vector<std::string> events;
  formatters.push_back(std::make_unique<Recorder>(events));
  unittest::runSuite("ends", [] {
    unittest::runTest("raises", [] { runtime::raiseOverflow(); });
    // The harness's own end of a test: no failure of its own.
    unittest::runTest("skipped", [] { throw unittest::detail::EndTest{true}; });
    // With its flag left at the default, EndTest finishes the test early as OK; with true it marks
    // the test as skipped.
    unittest::runTest("ended", [] { throw unittest::detail::EndTest{}; });
    unittest::runTest("failed, then skipped", [] {
      unittest::checkpoint("why");
      unittest::reportFailure();
      // The failure reported before takes precedence: the skip does not turn FAILED into SKIPPED.
      throw unittest::detail::EndTest{true};
    });
  });
  const std::vector<std::string> expected{"failure 1 OverflowDefect \"over- or underflow\"",
                                          "raises FAILED",
                                          "skipped SKIPPED",
                                          "ended OK",
                                          "failure 1",
                                          "failed, then skipped FAILED"};
  EXPECT_EQ(events, expected);
  // Two of the tests above fail on purpose. The shared result is put back to 0 here because
  // neither SetUp nor TearDown touches it.
  unittest::runState.programResult = 0;
}

TEST(StartUp, AbortOnErrorFollowsTheVariablesExistence) {
  ::unsetenv("ZUTTEST_ABORT_ON_ERROR");
  unittest::startUp();
  EXPECT_FALSE(unittest::runState.settings.abortOnError);
  ::setenv("ZUTTEST_ABORT_ON_ERROR", "", 1);
  // The variable is set but empty here, and that already turns the setting on: its value does not
  // matter.
  unittest::startUp();
  EXPECT_TRUE(unittest::runState.settings.abortOnError);
  ::unsetenv("ZUTTEST_ABORT_ON_ERROR");
  // Running it once more without the variable leaves the shared setting off for later tests.
  unittest::startUp();
}

TEST(CommandLine, ParamStrRaisesIndexDefectOutsideTheArguments) {
  char program[] = "options";
  char filter[] = "some";
  char* argv[] = {program, filter, nullptr};
  // The count includes the program name, so 2 gives a paramCount of 1 and the valid indexes 0 and
  // 1.
  runtime::cmdCount = 2;
  runtime::cmdLine = argv;
  EXPECT_EQ(runtime::paramCount(), 1);
  EXPECT_EQ(runtime::paramStr(0), "options");
  EXPECT_EQ(runtime::paramStr(1), "some");
  const struct {
    int index;
    const char* message;
  } outside[] = {{2, "index 2 not in 0 .. 1"}, {-1, "index -1 not in 0 .. 1"}};
  for (const auto& c : outside) {
    try {
      (void)runtime::paramStr(c.index);
      ADD_FAILURE() << "no IndexDefect for " << c.index;
    } catch (const runtime::IndexDefect& e) {
      EXPECT_EQ(e.msg, c.message) << "row: index " << c.index;
    }
  }
  // With no arguments there is no range to name, so the message differs. This also removes the
  // global pointer to the local argv array before that array goes out of scope.
  runtime::cmdCount = 0;
  runtime::cmdLine = nullptr;
  EXPECT_EQ(runtime::paramCount(), 0);
  try {
    (void)runtime::paramStr(0);
    ADD_FAILURE() << "no IndexDefect";
  } catch (const runtime::IndexDefect& e) {
    EXPECT_EQ(e.msg, "index out of bounds, the container is empty");
  }
}

}  // namespace
