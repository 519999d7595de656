#include "harness/junit.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "harness/internal/report_file.hpp"
#include "harness/internal/stable_text.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/internal/xml_writer.hpp"
#include "harness/selection.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace detail {

/// One suite of the report: what a fatal stop writes from, so it is kept
/// rendered, in texts that stay readable while they grow. Freed with its
/// report's image alone.
struct SuiteImage {
  std::string nameXml;
  std::string timestamp;
  std::int64_t started = 0;
  std::atomic<std::int64_t> nanoseconds{-1};  ///< -1 while it runs
  StableText cases;                           ///< the <testcase> elements of ended tests
  std::atomic<std::size_t> tests{0};
  std::atomic<std::size_t> failures{0};
  std::atomic<std::size_t> errors{0};
  std::atomic<std::size_t> skipped{0};
  std::atomic<SuiteImage*> next{nullptr};
};

/// The report as the run goes, for the formatter's own writes and for those
/// of a stop, which reads it without a lock and without the heap.
struct JUnitImage {
  std::string path;
  std::string programNameXml;
  std::atomic<SuiteImage*> first{nullptr};
  SuiteImage* last = nullptr;
  std::vector<SuiteImage*> open;  ///< innermost last; ordinary code only
  /// The running test: its suite (null between tests), name and failures.
  std::atomic<SuiteImage*> runningIn{nullptr};
  StableText runningName;
  StableText runningFailures;
  std::atomic<bool> runningErred{false};
  std::int64_t runningStarted = 0;
  /// Where a stop outside any test shows, and under which names.
  std::string stopSuiteXml;
  std::string stopTestXml = "(outside any test)";
  std::atomic<bool> ended{false};

  JUnitImage() = default;
  JUnitImage(const JUnitImage&) = delete;
  JUnitImage& operator=(const JUnitImage&) = delete;
  ~JUnitImage() {
    for (SuiteImage* suite = first.load(); suite != nullptr;) {
      SuiteImage* next = suite->next.load();
      delete suite;  // NOLINT(cppcoreguidelines-owning-memory)
      suite = next;
    }
  }
};

namespace {
std::atomic<JUnitImage*> stopImage{nullptr};
}  // namespace

}  // namespace detail

namespace {

using detail::JUnitImage;
using detail::ReportSink;
using detail::StringSink;
using detail::SuiteImage;
using detail::XmlWriter;

std::int64_t monotonicNow() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

/// The time of day in UTC, as JUnit's "timestamp" has it: no zone.
std::string timestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc));
}

/// JUnit's time: seconds with three decimals, rounded.
std::uint64_t milliseconds(std::int64_t nanoseconds) noexcept {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 0) + 500'000) / 1'000'000;
}

template <class Sink>
void timeAttribute(XmlWriter<Sink>& xml, std::int64_t nanoseconds) {
  xml.thousandthsAttribute("time", milliseconds(nanoseconds));
}

std::string joinedLines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    joined += text;
    joined += '\n';
  }
  return joined;
}

std::string_view firstLine(std::string_view text) {
  return text.substr(0, text.find('\n'));
}

/// A failure's message: the failed check's first line, after the texts
/// that `checkpoint` left for it.
std::string_view headlineOf(const FailureReport& failure, std::string_view text) {
  const std::size_t headline = failure.headline;
  return headline < failure.checkpoints.size() ? firstLine(failure.checkpoints[headline])
                                               : firstLine(text);
}

// The depths of the elements.
constexpr int suiteDepth = 1;
constexpr int caseDepth = 2;
constexpr int failureDepth = 3;

/// One <failure> or <error> element.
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

/// How a report ends the running test, or the run outside any test.
struct Ending {
  enum class Kind { none, aborted, stopped } kind = Kind::none;
  std::string_view how = {};  ///< for `stopped`: how the process ended
};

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
  bool running = false;
  bool outside = false;
};

Extra extraFor(const JUnitImage& image, const SuiteImage* suite, const SuiteImage* innermost,
               Ending ending) noexcept {
  const SuiteImage* runningIn = image.runningIn.load(std::memory_order_acquire);
  Extra extra;
  extra.running = runningIn != nullptr && runningIn == suite;
  extra.outside =
      ending.kind == Ending::Kind::stopped && runningIn == nullptr && suite == innermost;
  return extra;
}

Totals suiteTotals(const JUnitImage& image, const SuiteImage& suite, Extra extra,
                   Ending ending) noexcept {
  Totals totals{suite.tests.load(), suite.failures.load(), suite.errors.load(),
                suite.skipped.load(), 0};
  const bool stopped = ending.kind == Ending::Kind::stopped;
  if (extra.running) {
    totals.tests += 1;
    const bool error = stopped || image.runningErred.load();
    totals.errors += error ? 1 : 0;
    totals.failures += error ? 0 : 1;
  }
  if (extra.outside) {
    totals.tests += 1;
    totals.errors += 1;
  }
  const std::int64_t ended = suite.nanoseconds.load();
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
  xml.markup(failures);
  if (ending.kind == Ending::Kind::stopped) {
    writeStopError(xml, ending.how);
  } else if (failures.empty()) {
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
  if (innermost == nullptr && ending.kind == Ending::Kind::stopped) {
    writeStopSuite(xml, image, ending.how, all);
  }
}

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
  Totals written;
  writeSuites(xml, image, ending, written);
  xml.end(0, "testsuites");
}

/// The document, as a report file's text.
class DocumentText final : public detail::ReportText {
 public:
  DocumentText(const JUnitImage& image, Ending ending) noexcept : image_(image), ending_(ending) {}
  void writeTo(ReportSink& sink) const noexcept override { writeDocument(sink, image_, ending_); }

 private:
  const JUnitImage& image_;
  Ending ending_;
};

void addSuite(JUnitImage& image, const std::string& name) {
  auto* suite = new SuiteImage;  // NOLINT(cppcoreguidelines-owning-memory): see SuiteImage
  suite->nameXml = xmlEscape(name);
  suite->timestamp = timestampNow();
  suite->started = monotonicNow();
  if (image.last == nullptr) {
    image.first.store(suite, std::memory_order_release);
  } else {
    image.last->next.store(suite, std::memory_order_release);
  }
  image.last = suite;
}

SuiteImage& currentSuite(JUnitImage& image) {
  if (image.last == nullptr) addSuite(image, "");
  return image.open.empty() ? *image.last : *image.open.back();
}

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
  const TestStatus status = result != nullptr ? result->status : TestStatus::FAILED;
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

/// A case of its own, ended: a failure outside any test, a missing test.
void addEndedCase(SuiteImage& suite, std::string_view name, const std::string& failure,
                  bool error) {
  suite.cases.append(caseElement(suite, name, 0, nullptr, failure));
  suite.tests.fetch_add(1);
  (error ? suite.errors : suite.failures).fetch_add(1);
}

/// The report of a run that stops now, the running test (or a case outside
/// any test) an error that says `how`. Nothing once the run has ended.
void writeStoppedReport(const char* how) noexcept {
  JUnitImage* image = detail::stopImage.load();
  if (image == nullptr || image->ended.load()) return;
  (void)detail::landReport(image->path.c_str(), DocumentText(*image, {Ending::Kind::stopped, how}));
}

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  StringSink sink{out};
  detail::appendXmlEscaped(sink, text);
  return out;
}

std::string junitFilePath(const std::string& setting, const std::string& reportName) {
  if (!setting.ends_with('/')) return setting;
  return setting + reportName + ".xml";
}

std::string junitReportName(std::string_view programName,
                            const std::vector<std::string_view>& filters) {
  std::string name(programName);
  for (const std::string_view filter : filters) {
    name += '.';
    for (const char c : filter) {
      // ASCII alone, whatever locale the program chose: the same name everywhere.
      const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (kept) {
        name += c;
      } else {
        detail::addHexByte(name, static_cast<unsigned char>(c), "%");
      }
    }
  }
  // A file name holds 255 bytes; the ".<n>" of a name that is taken, ".xml"
  // and the temporary's ".<name>.<pid>-<n>.tmp" need room too. Distinct
  // names stay distinct through the hash.
  constexpr std::size_t longest = 200;
  if (name.size() <= longest) return name;
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  char tail[24];
  const int length =
      std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
  name.resize(longest - static_cast<std::size_t>(length));
  name.append(tail, static_cast<std::size_t>(length));
  return name;
}

JUnitOutputFormatter::JUnitOutputFormatter(std::string path, const std::string& programName,
                                           JUnitFileOptions options)
    : path_(std::move(path)),
      image_(new detail::JUnitImage),  // NOLINT(cppcoreguidelines-owning-memory)
      options_(std::move(options)) {
  image_->programNameXml = xmlEscape(programName);
  // The report's folder, made now: a stop cannot make it.
  detail::makeReportFolder(path_);
  if (options_.inFolder && !path_.empty()) {
    std::string claimed = detail::claimReport(path_.substr(0, path_.size() - 4), &claim_);
    if (!claimed.empty()) path_ = std::move(claimed);
  }
  image_->path = path_;
  if (!options_.onlyTest.empty()) {
    const std::size_t split = options_.onlyTest.find("::");
    const bool inSuite = split != std::string::npos;
    image_->stopSuiteXml = xmlEscape(inSuite ? options_.onlyTest.substr(0, split) : "");
    image_->stopTestXml =
        xmlEscape(inSuite ? options_.onlyTest.substr(split + 2) : options_.onlyTest);
  }
  // The first reporter's report is the one a stop writes.
  detail::JUnitImage* none = nullptr;
  detail::stopImage.compare_exchange_strong(none, image_);
  detail::setStopReport(writeStoppedReport);
  // A process that is killed must not leave an earlier run's report, nor
  // one that reads green.
  if (options_.inFolder || !options_.onlyTest.empty()) {
    writeUnfinished();
  } else {
    emptyReport();
  }
}

JUnitOutputFormatter::~JUnitOutputFormatter() {
  // A stop after the reporters are gone (an exit handler) still writes the
  // stopping report from the image, which therefore stays.
  if (detail::stopImage.load() != image_) delete image_;  // NOLINT(cppcoreguidelines-owning-memory)
}

void JUnitOutputFormatter::emptyReport() const {
  detail::clearReport(path_.c_str(), claim_ >= 0);
}

void JUnitOutputFormatter::suiteStarted(const std::string& suiteName) {
  // Until this suite ends, the report of the earlier ones would show green;
  // a process that runs one test has written it already.
  if (written_ && options_.onlyTest.empty()) emptyReport();
  addSuite(*image_, suiteName);
  image_->open.push_back(image_->last);
}

void JUnitOutputFormatter::testStarted(const std::string& testName) {
  image_->runningIn.store(nullptr, std::memory_order_release);
  image_->runningName.assign(xmlEscape(testName));
  image_->runningFailures.clear();
  image_->runningErred.store(false);
  image_->runningStarted = monotonicNow();
  image_->runningIn.store(&currentSuite(*image_), std::memory_order_release);
}

void JUnitOutputFormatter::failureReported(const FailureReport& failure) {
  const std::string text = joinedLines(failure.checkpoints);
  const EscapedException* escaped = failure.exception;
  const std::string element =
      escaped != nullptr ? failureElement(true, escaped->message + " [" + escaped->kind + "]",
                                          escaped->kind, failure.stackTrace + text)
                         : failureElement(false, headlineOf(failure, text), {}, text);
  if (image_->runningIn.load() != nullptr) {
    image_->runningFailures.append(element);
    if (escaped != nullptr) image_->runningErred.store(true);
  } else {
    // A failure outside any test fails the run: a test case of its own shows it.
    addEndedCase(currentSuite(*image_), "(outside any test)", element, escaped != nullptr);
  }
  // The process ends right after the reporters have the failure.
  if (failure.endsRun) {
    writeFile();
    image_->ended.store(true);
  }
}

void JUnitOutputFormatter::testEnded(const TestResult& testResult) {
  SuiteImage* suite = image_->runningIn.load();
  const std::int64_t nanoseconds = suite == nullptr ? 0 : monotonicNow() - image_->runningStarted;
  if (suite == nullptr) {
    suite = &currentSuite(*image_);
    image_->runningFailures.clear();
    image_->runningErred.store(false);
  }
  suite->cases.append(caseElement(*suite, testResult.testName, nanoseconds, &testResult,
                                  image_->runningFailures.view()));
  const bool erred = image_->runningErred.load();
  // Counted after the case is there, and the running test gone before: a
  // stop in between counts it once.
  image_->runningIn.store(nullptr, std::memory_order_release);
  suite->tests.fetch_add(1);
  if (erred) {
    suite->errors.fetch_add(1);
  } else if (testResult.status == TestStatus::FAILED) {
    suite->failures.fetch_add(1);
  } else if (testResult.status == TestStatus::SKIPPED) {
    suite->skipped.fetch_add(1);
  }
}

void JUnitOutputFormatter::suiteEnded() {
  if (image_->open.empty()) return;
  SuiteImage* suite = image_->open.back();
  image_->open.pop_back();
  suite->nanoseconds.store(monotonicNow() - suite->started);
  writeFile();
}

void JUnitOutputFormatter::testsMissing(const std::vector<std::string>& listedNames) {
  for (const std::string& listed : listedNames) {
    const std::size_t split = listed.find("::");
    const bool inSuite = split != std::string::npos;
    addSuite(*image_, inSuite ? listed.substr(0, split) : std::string());
    SuiteImage& suite = *image_->last;
    suite.nanoseconds.store(0);
    const std::string message = "no test is named " + listed;
    addEndedCase(suite, inSuite ? listed.substr(split + 2) : listed,
                 failureElement(true, message, "MissingTest", message), true);
  }
  writeFile();
}

std::string JUnitOutputFormatter::document() const {
  std::string xml;
  StringSink sink{xml};
  writeDocument(sink, *image_, {Ending::Kind::none});
  return xml;
}

void JUnitOutputFormatter::writeUnfinished() {
  if (path_.empty()) return;
  const DocumentText text(*image_, {Ending::Kind::stopped, "did not finish"});
  (void)detail::landReport(path_.c_str(), text, claim_ >= 0 ? &claim_ : nullptr);
}

void JUnitOutputFormatter::writeFile() {
  if (!path_.empty()) {
    const DocumentText text(*image_, {Ending::Kind::none});
    if (detail::landReport(path_.c_str(), text, claim_ >= 0 ? &claim_ : nullptr)) {
      written_ = true;
      return;
    }
  }
  // A report that CI never gets is a failed run (`lostOutput`); said once,
  // not per suite.
  if (writeFailed_) return;
  writeFailed_ = true;
  runtime::writeError(path_.empty()
                          ? std::string("Error: cannot write the JUnit report: its path is empty\n")
                          : "Error: cannot write the JUnit report " + path_ + "\n");
}

}  // namespace unittest
