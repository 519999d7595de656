#include "harness/junit.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/internal/report_file.hpp"
#include "harness/internal/stable_text.hpp"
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
using detail::SuiteImage;

/// The length of the well-formed UTF-8 sequence at the start of `text` when
/// XML may hold its character, or 0.
std::size_t utf8Length(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  // Overlong forms, surrogates and code points above U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  // U+FFFE and U+FFFF are well formed, but no XML 1.0 character.
  if (lead == 0xEF && second == 0xBF && static_cast<unsigned char>(text[2]) >= 0xBE) return 0;
  return length;
}

std::string_view entity(unsigned char byte) noexcept {
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    case '\n':
      return "&#10;";
    case '\t':
      return "&#9;";
    default:
      return {};
  }
}

/// The escaping of xmlEscape, into any sink: a stop escapes its texts too.
template <class Sink>
void escapeInto(Sink& out, std::string_view text) noexcept(noexcept(out.append(text))) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t taken = 1;
    if (const std::string_view named = entity(byte); !named.empty()) {
      out.append(named);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out.append(text.substr(0, 1));
    } else if (const std::size_t length = byte >= 0x80 ? utf8Length(text) : 0; length > 0) {
      out.append(text.substr(0, length));
      taken = length;
    } else {
      const char hex[] = {'\\', 'x', "0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 0xF]};
      out.append(std::string_view(hex, sizeof hex));
    }
    text.remove_prefix(taken);
  }
}

struct StringSink {
  std::string& text;
  void append(std::string_view piece) { text += piece; }
};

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

/// A count in decimal, without the heap.
template <class Sink>
void appendNumber(Sink& out, std::uint64_t value) {
  char digits[24];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(std::string_view(digits + at, sizeof digits - at));
}

/// Seconds with three decimals, rounded.
template <class Sink>
void appendSeconds(Sink& out, std::int64_t nanoseconds) {
  const auto milliseconds =
      static_cast<std::uint64_t>(std::max<std::int64_t>(nanoseconds, 0) + 500'000) / 1'000'000;
  appendNumber(out, milliseconds / 1000);
  const auto fraction = static_cast<unsigned>(milliseconds % 1000);
  const char digits[] = {'.', static_cast<char>('0' + fraction / 100),
                         static_cast<char>('0' + fraction / 10 % 10),
                         static_cast<char>('0' + fraction % 10)};
  out.append(std::string_view(digits, sizeof digits));
}

template <class Sink>
void appendAttribute(Sink& out, std::string_view name, std::string_view escapedValue) {
  out.append(" ");
  out.append(name);
  out.append("=\"");
  out.append(escapedValue);
  out.append("\"");
}

template <class Sink>
void appendCountAttribute(Sink& out, std::string_view name, std::size_t value) {
  out.append(" ");
  out.append(name);
  out.append("=\"");
  appendNumber(out, value);
  out.append("\"");
}

template <class Sink>
void appendTimeAttribute(Sink& out, std::int64_t nanoseconds) {
  out.append(" time=\"");
  appendSeconds(out, nanoseconds);
  out.append("\"");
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

/// One <failure> or <error> element.
std::string failureElement(bool error, std::string_view message, std::string_view type,
                           std::string_view text) {
  const std::string_view element = error ? "error" : "failure";
  std::string xml = "      <";
  xml += element;
  xml += " message=\"" + xmlEscape(message) + '"';
  if (error) xml += " type=\"" + xmlEscape(type) + '"';
  xml += '>' + xmlEscape(text) + "</";
  xml += element;
  xml += ">\n";
  return xml;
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
void appendStopError(Sink& out, std::string_view how) {
  out.append("      <error message=\"");
  escapeInto(out, how);
  out.append("\" type=\"DidNotFinish\">the test did not finish: ");
  escapeInto(out, how);
  out.append("</error>\n");
}

template <class Sink>
void appendRunningCase(Sink& out, const JUnitImage& image, std::string_view suiteXml,
                       Ending ending) {
  out.append("    <testcase");
  appendAttribute(out, "classname", suiteXml);
  appendAttribute(out, "name", image.runningName.view());
  appendTimeAttribute(out, monotonicNow() - image.runningStarted);
  out.append(">\n");
  const std::string_view failures = image.runningFailures.view();
  out.append(failures);
  if (ending.kind == Ending::Kind::stopped) {
    appendStopError(out, ending.how);
  } else if (failures.empty()) {
    out.append("      <failure message=\"the run stopped in this test\"/>\n");
  }
  out.append("    </testcase>\n");
}

template <class Sink>
void appendOutsideCase(Sink& out, const JUnitImage& image, std::string_view suiteXml,
                       std::string_view how) {
  out.append("    <testcase");
  appendAttribute(out, "classname", suiteXml);
  appendAttribute(out, "name", image.stopTestXml);
  out.append(" time=\"0.000\">\n");
  appendStopError(out, how);
  out.append("    </testcase>\n");
}

template <class Sink>
void appendSuite(Sink& out, const JUnitImage& image, const SuiteImage& suite, Extra extra,
                 Ending ending, Totals& all) {
  const Totals totals = suiteTotals(image, suite, extra, ending);
  // A suite in which no test ran (the filters, or another process's share,
  // left it out) is no suite of this report.
  if (totals.tests == 0) return;
  out.append("  <testsuite");
  appendAttribute(out, "name", suite.nameXml);
  appendCountAttribute(out, "tests", totals.tests);
  appendCountAttribute(out, "failures", totals.failures);
  appendCountAttribute(out, "errors", totals.errors);
  appendCountAttribute(out, "skipped", totals.skipped);
  appendTimeAttribute(out, totals.nanoseconds);
  appendAttribute(out, "timestamp", suite.timestamp);
  out.append(">\n");
  out.append(suite.cases.view());
  if (extra.running) appendRunningCase(out, image, suite.nameXml, ending);
  if (extra.outside) appendOutsideCase(out, image, suite.nameXml, ending.how);
  out.append("  </testsuite>\n");
  all.tests += totals.tests;
  all.failures += totals.failures;
  all.errors += totals.errors;
  all.skipped += totals.skipped;
  all.nanoseconds += totals.nanoseconds;
}

/// A stop's own suite, when no suite has started: the one test a
/// per-test process was to run, or the run.
template <class Sink>
void appendStopSuite(Sink& out, const JUnitImage& image, std::string_view how, Totals& all) {
  out.append("  <testsuite");
  appendAttribute(out, "name", image.stopSuiteXml);
  out.append(
      " tests=\"1\" failures=\"0\" errors=\"1\" skipped=\"0\" time=\"0.000\" "
      "timestamp=\"1970-01-01T00:00:00\">\n");
  appendOutsideCase(out, image, image.stopSuiteXml, how);
  out.append("  </testsuite>\n");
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

/// The whole document, written twice over: once to count, once to write,
/// since the counts come first.
template <class Sink>
void appendSuites(Sink& out, const JUnitImage& image, Ending ending, Totals& all) {
  const SuiteImage* innermost = innermostSuite(image);
  for (const SuiteImage* s = image.first.load(); s != nullptr; s = s->next.load()) {
    appendSuite(out, image, *s, extraFor(image, s, innermost, ending), ending, all);
  }
  if (innermost == nullptr && ending.kind == Ending::Kind::stopped) {
    appendStopSuite(out, image, ending.how, all);
  }
}

struct CountingSink {
  void append(std::string_view /*piece*/) noexcept {}
};

template <class Sink>
void appendDocument(Sink& out, const JUnitImage& image, Ending ending) {
  Totals all;
  CountingSink counting;
  appendSuites(counting, image, ending, all);
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites");
  appendAttribute(out, "name", image.programNameXml);
  appendCountAttribute(out, "tests", all.tests);
  appendCountAttribute(out, "failures", all.failures);
  appendCountAttribute(out, "errors", all.errors);
  appendTimeAttribute(out, all.nanoseconds);
  out.append(">\n");
  Totals written;
  appendSuites(out, image, ending, written);
  out.append("</testsuites>\n");
}

/// The document, as a report file's text.
class DocumentText final : public detail::ReportText {
 public:
  DocumentText(const JUnitImage& image, Ending ending) noexcept : image_(image), ending_(ending) {}
  void writeTo(ReportSink& sink) const noexcept override { appendDocument(sink, image_, ending_); }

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

/// A case of its own, ended: a failure outside any test, a missing test.
void addEndedCase(SuiteImage& suite, std::string_view name, const std::string& failure,
                  bool error) {
  std::string xml = "    <testcase classname=\"" + suite.nameXml + "\" name=\"" + xmlEscape(name) +
                    "\" time=\"0.000\">\n" + failure + "    </testcase>\n";
  suite.cases.append(xml);
  suite.tests.fetch_add(1);
  (error ? suite.errors : suite.failures).fetch_add(1);
}

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  StringSink sink{out};
  escapeInto(sink, text);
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

void detail::writeStoppedReport(const char* how) noexcept {
  JUnitImage* image = stopImage.load();
  if (image == nullptr || image->ended.load()) return;
  (void)landReport(image->path.c_str(), DocumentText(*image, {Ending::Kind::stopped, how}));
}

JUnitOutputFormatter::JUnitOutputFormatter(std::string path, const std::string& programName,
                                           JUnitFileOptions options)
    : path_(std::move(path)),
      image_(new detail::JUnitImage),  // NOLINT(cppcoreguidelines-owning-memory)
      options_(std::move(options)) {
  image_->programNameXml = xmlEscape(programName);
  // The report's folder, made now: a stop cannot make it.
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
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
  // A regular file alone: a device, a pipe or a link is never removed.
  struct stat status {};
  if (::lstat(path_.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (claim_ >= 0) {
    // Kept, to keep the name: an empty file reads as no report at all.
    (void)::truncate(path_.c_str(), 0);
    return;
  }
  ::unlink(path_.c_str());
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
  std::string xml = "    <testcase classname=\"" + suite->nameXml + "\" name=\"" +
                    xmlEscape(testResult.testName) + "\" time=\"";
  StringSink sink{xml};
  appendSeconds(sink, nanoseconds);
  xml += '"';
  const std::string_view failures = image_->runningFailures.view();
  if (testResult.status == TestStatus::OK && failures.empty()) {
    xml += "/>\n";
  } else {
    xml += ">\n";
    if (testResult.status == TestStatus::SKIPPED) {
      xml += "      <skipped";
      if (!testResult.skipReason.empty())
        xml += " message=\"" + xmlEscape(testResult.skipReason) + '"';
      xml += "/>\n";
    }
    // In the order they happened.
    xml += failures;
    xml += "    </testcase>\n";
  }
  suite->cases.append(xml);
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
  appendDocument(sink, *image_, {Ending::Kind::none});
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
