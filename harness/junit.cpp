#include "harness/junit.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "harness/internal/junit_document.hpp"
#include "harness/internal/report_file.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/internal/xml_writer.hpp"
#include "harness/selection.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace detail {

namespace {
/// The first reporter's image: the report that a fatal stop writes.
std::atomic<JUnitImage*> stopImage{nullptr};
}  // namespace

}  // namespace detail

namespace {

using detail::caseElement;
using detail::DocumentText;
using detail::Ending;
using detail::failureElement;
using detail::JUnitImage;
using detail::monotonicNow;
using detail::SuiteImage;

/// The time of day in UTC, as JUnit's "timestamp" has it: no zone.
std::string timestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc));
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
  detail::StringSink sink{out};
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
  return detail::documentText(*image_, {detail::Ending::Kind::none});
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
