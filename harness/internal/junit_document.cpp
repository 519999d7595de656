/*
 * Renders the JUnit report from a JUnitImage, either as a string or piece by piece into a
 * ReportSink. Each document walks the suite list twice: the first pass only adds up totals,
 * because the root element carries them and comes first, and the second writes the suites. A test
 * still running, or a stop outside any test, is in no suite's stored counters, so it is worked out
 * from the image and the Ending and added to both the totals and the markup. Finished cases and
 * failures were rendered earlier by caseElement and failureElement and are copied in as they are.
 */
#include "harness/internal/junit_document.hpp"

#include <time.h>

#include <algorithm>

#include "harness/internal/xml_writer.hpp"

namespace unittest::detail {

std::int64_t monotonicNow() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened to 64 bits before the multiplication, so the product does not depend on the width of
  // time_t.
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

namespace {

/// JUnit's time: seconds with three decimals, rounded.
std::uint64_t milliseconds(std::int64_t nanoseconds) noexcept {
  // Adding half a millisecond before the division rounds to nearest: 1,499,999 ns gives 1 and
  // 1,500,000 ns gives 2. Negative durations are raised to 0 first, since the cast to unsigned
  // would turn them into huge values.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 0) + 500'000) / 1'000'000;
}

template <class Sink>
void timeAttribute(XmlWriter<Sink>& xml, std::int64_t nanoseconds) {
  xml.thousandthsAttribute("time", milliseconds(nanoseconds));
}

// The depths of the elements.
constexpr int suiteDepth = 1;
constexpr int caseDepth = 2;
constexpr int failureDepth = 3;

}  // namespace

// Returns finished markup, which callers later pass on through markup(). `type` is written for an
// error only; for a failure it is ignored.
std::string failureElement(bool error, std::string_view message, std::string_view type,
                           std::string_view text) {
  const std::string_view element = error ? "error" : "failure";
  std::string written;
  StringSink sink{written};
  XmlWriter xml(sink);
  xml.start(failureDepth, element);
  xml.attribute("message", message);
  if (error) xml.attribute("type", type);
  xml.endStartBeforeText();
  xml.text(text);
  xml.endAfterText(element);
  return written;
}

namespace {

struct Totals {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t errors = 0;
  std::size_t skipped = 0;
  std::int64_t nanoseconds = 0;
};

/// The cases a report adds to `suite` beyond its ended tests: the running
/// test, or the stop outside any test.
struct Extra {
  // At most one of the two is true: `running` needs a running test, `outside` needs that there is
  // none.
  bool running = false;
  bool outside = false;
};

Extra extraFor(const JUnitImage& image, const SuiteImage* suite, const SuiteImage* innermost,
               Ending ending) noexcept {
  const SuiteImage* runningIn = image.runningIn.load(std::memory_order_acquire);
  Extra extra;
  extra.running = runningIn != nullptr && runningIn == suite;
  // Only a stop adds this case, and only to the one suite that innermostSuite picked, so the stop
  // is counted once in the whole report.
  extra.outside =
      ending.kind == Ending::Kind::stopped && runningIn == nullptr && suite == innermost;
  return extra;
}

Totals suiteTotals(const JUnitImage& image, const SuiteImage& suite, Extra extra,
                   Ending ending) noexcept {
  // The trailing 0 is the time, filled in at the end once it is known whether the suite has ended.
  Totals totals{suite.tests.load(), suite.failures.load(), suite.errors.load(),
                suite.skipped.load(), 0};
  const bool stopped = ending.kind == Ending::Kind::stopped;
  if (extra.running) {
    totals.tests += 1;
    // The running test counts once, as an error or as a failure, never both. With three ended
    // tests, one of them failed, a stop during the fourth gives tests 4, failures 1, errors 1,
    // even if the fourth had already recorded failures.
    const bool error = stopped || image.runningErred.load();
    totals.errors += error ? 1 : 0;
    totals.failures += error ? 0 : 1;
  }
  if (extra.outside) {
    totals.tests += 1;
    totals.errors += 1;
  }
  const std::int64_t ended = suite.nanoseconds.load();
  // A suite that has not ended still holds -1, so its time is what has elapsed since it started.
  totals.nanoseconds = ended >= 0 ? ended : monotonicNow() - suite.started;
  return totals;
}

template <class Sink>
void writeStopError(XmlWriter<Sink>& xml, std::string_view how) {
  xml.start(failureDepth, "error");
  xml.attribute("message", how);
  xml.attribute("type", "DidNotFinish");
  xml.endStartBeforeText();
  xml.text("the test did not finish: ");
  xml.text(how);
  xml.endAfterText("error");
}

template <class Sink>
void writeRunningCase(XmlWriter<Sink>& xml, const JUnitImage& image, std::string_view suiteXml,
                      Ending ending) {
  xml.start(caseDepth, "testcase");
  xml.escapedAttribute("classname", suiteXml);
  xml.escapedAttribute("name", image.runningName.view());
  timeAttribute(xml, monotonicNow() - image.runningStarted);
  xml.endStart();
  const std::string_view failures = image.runningFailures.view();
  // Failures recorded before the ending come first; the error for the stop follows them.
  xml.markup(failures);
  if (ending.kind == Ending::Kind::stopped) {
    writeStopError(xml, ending.how);
  } else if (failures.empty()) {
    // Without a stop and without a recorded failure the case would have no child and read as
    // passed, although suiteTotals counts it as not passed.
    xml.start(failureDepth, "failure");
    xml.attribute("message", "the run stopped in this test");
    xml.endEmpty();
  }
  xml.end(caseDepth, "testcase");
}

template <class Sink>
void writeOutsideCase(XmlWriter<Sink>& xml, const JUnitImage& image, std::string_view suiteXml,
                      std::string_view how) {
  xml.start(caseDepth, "testcase");
  xml.escapedAttribute("classname", suiteXml);
  xml.escapedAttribute("name", image.stopTestXml);
  timeAttribute(xml, 0);
  xml.endStart();
  writeStopError(xml, how);
  xml.end(caseDepth, "testcase");
}

template <class Sink>
void writeSuite(XmlWriter<Sink>& xml, const JUnitImage& image, const SuiteImage& suite, Extra extra,
                Ending ending, Totals& all) {
  // The extra case is already in these totals, so a suite whose first test is still running has a
  // count of 1 and is written.
  const Totals totals = suiteTotals(image, suite, extra, ending);
  // A suite in which no test ran (the filters, or another process's share,
  // left it out) is no suite of this report.
  if (totals.tests == 0) return;
  xml.start(suiteDepth, "testsuite");
  xml.escapedAttribute("name", suite.nameXml);
  xml.countAttribute("tests", totals.tests);
  xml.countAttribute("failures", totals.failures);
  xml.countAttribute("errors", totals.errors);
  xml.countAttribute("skipped", totals.skipped);
  timeAttribute(xml, totals.nanoseconds);
  xml.escapedAttribute("timestamp", suite.timestamp);
  xml.endStart();
  xml.markup(suite.cases.view());
  if (extra.running) writeRunningCase(xml, image, suite.nameXml, ending);
  if (extra.outside) writeOutsideCase(xml, image, suite.nameXml, ending.how);
  xml.end(suiteDepth, "testsuite");
  all.tests += totals.tests;
  all.failures += totals.failures;
  all.errors += totals.errors;
  all.skipped += totals.skipped;
  all.nanoseconds += totals.nanoseconds;
}

/// A stop's own suite, when no suite has started: the one test a
/// per-test process was to run, or the run.
template <class Sink>
void writeStopSuite(XmlWriter<Sink>& xml, const JUnitImage& image, std::string_view how,
                    Totals& all) {
  xml.start(suiteDepth, "testsuite");
  xml.escapedAttribute("name", image.stopSuiteXml);
  xml.countAttribute("tests", 1);
  xml.countAttribute("failures", 0);
  xml.countAttribute("errors", 1);
  xml.countAttribute("skipped", 0);
  timeAttribute(xml, 0);
  // No suite has started, so there is no start time to print; the epoch fills the attribute.
  xml.attribute("timestamp", "1970-01-01T00:00:00");
  xml.endStart();
  writeOutsideCase(xml, image, image.stopSuiteXml, how);
  xml.end(suiteDepth, "testsuite");
  all.tests += 1;
  all.errors += 1;
}

/// The innermost suite that has not ended, else the last one: where a stop
/// outside any test shows.
const SuiteImage* innermostSuite(const JUnitImage& image) noexcept {
  const SuiteImage* innermost = nullptr;
  for (const SuiteImage* s = image.first.load(); s != nullptr; s = s->next.load()) {
    // An open suite always replaces the current choice; an ended one does so only while no open
    // one has been found. With A open and B ended after it, A stays; with both open, or both
    // ended, B is taken.
    if (s->nanoseconds.load() < 0 || innermost == nullptr || innermost->nanoseconds.load() >= 0)
      innermost = s;
  }
  return innermost;
}

template <class Sink>
void writeSuites(XmlWriter<Sink>& xml, const JUnitImage& image, Ending ending, Totals& all) {
  const SuiteImage* innermost = innermostSuite(image);
  for (const SuiteImage* s = image.first.load(); s != nullptr; s = s->next.load()) {
    writeSuite(xml, image, *s, extraFor(image, s, innermost, ending), ending, all);
  }
  // Reached with no suite in the list: a stop still needs a place to show, while any other ending
  // leaves the root without suites.
  if (innermost == nullptr && ending.kind == Ending::Kind::stopped) {
    writeStopSuite(xml, image, ending.how, all);
  }
}

// Drops all output. The counting is done by writeSuite through its Totals argument, so the first
// pass runs the same code as the second and applies the same rules for leaving suites out.
struct CountingSink {
  void append(std::string_view /*piece*/) noexcept {}
};

/// The whole document, written twice over: once to count, once to write,
/// since the counts come first.
template <class Sink>
void writeDocument(Sink& out, const JUnitImage& image, Ending ending) {
  Totals all;
  CountingSink counting;
  XmlWriter countingXml(counting);
  writeSuites(countingXml, image, ending, all);
  XmlWriter xml(out);
  xml.declaration();
  xml.start(0, "testsuites");
  xml.escapedAttribute("name", image.programNameXml);
  xml.countAttribute("tests", all.tests);
  xml.countAttribute("failures", all.failures);
  xml.countAttribute("errors", all.errors);
  timeAttribute(xml, all.nanoseconds);
  xml.endStart();
  // Filled by the second pass and then dropped, as the root already carries the first pass's
  // totals. The two agree on counts only while the image does not change between the passes.
  Totals written;
  writeSuites(xml, image, ending, written);
  xml.end(0, "testsuites");
}

}  // namespace

/// A <testcase> element of an ended test: `failures` are its elements,
/// in the order they happened.
std::string caseElement(const SuiteImage& suite, std::string_view name, std::int64_t nanoseconds,
                        const TestResult* result, std::string_view failures) {
  std::string written;
  StringSink sink{written};
  XmlWriter xml(sink);
  xml.start(caseDepth, "testcase");
  xml.escapedAttribute("classname", suite.nameXml);
  xml.attribute("name", name);
  timeAttribute(xml, nanoseconds);
  // A null result counts as FAILED, so the SKIPPED branch below can read the skip reason without
  // checking the pointer again.
  const TestStatus status = result != nullptr ? result->status : TestStatus::FAILED;
  // The short form needs both conditions: a test whose status is OK but which has recorded
  // elements must still show them.
  if (status == TestStatus::OK && failures.empty()) {
    xml.endEmpty();
    return written;
  }
  xml.endStart();
  if (status == TestStatus::SKIPPED) {
    xml.start(failureDepth, "skipped");
    if (!result->skipReason.empty()) xml.attribute("message", result->skipReason);
    xml.endEmpty();
  }
  xml.markup(failures);
  xml.end(caseDepth, "testcase");
  return written;
}

void DocumentText::writeTo(ReportSink& sink) const noexcept {
  writeDocument(sink, image_, ending_);
}

// Builds the text on the heap, so a stop's signal handler has to go through DocumentText::writeTo
// instead.
std::string documentText(const JUnitImage& image, Ending ending) {
  std::string text;
  StringSink sink{text};
  writeDocument(sink, image, ending);
  return text;
}

}  // namespace unittest::detail
