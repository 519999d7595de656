#include "harness/junit.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness/selection.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace {

/// The length of the well-formed UTF-8 sequence at the start of `text` when
/// XML may hold its character, or 0.
std::size_t utf8Length(std::string_view text) {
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

std::int64_t monotonicNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// The time of day in UTC, as JUnit's "timestamp" has it: no zone.
std::string timestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc));
}

std::string seconds(std::int64_t nanoseconds) {
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(nanoseconds) / 1e9);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string joinedLines(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    joined += text;
    joined += '\n';
  }
  return joined;
}

std::string firstLine(std::string_view text) {
  return std::string(text.substr(0, text.find('\n')));
}

std::string attribute(std::string_view name, std::string_view value) {
  // Appended piece by piece: GCC 12 misreads `" " + std::string` as an overlapping copy.
  std::string text = " ";
  text += name;
  text += "=\"";
  text += xmlEscape(value);
  text += '"';
  return text;
}

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t taken = 1;
    switch (byte) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          out += static_cast<char>(byte);
        } else if (const std::size_t length = byte >= 0x80 ? utf8Length(text) : 0; length > 0) {
          out.append(text.substr(0, length));
          taken = length;
        } else {
          detail::addHexByte(out, byte);
        }
    }
    text.remove_prefix(taken);
  }
  return out;
}

JUnitOutputFormatter::JUnitOutputFormatter(std::string path, std::string programName)
    : path_(std::move(path)), programName_(std::move(programName)) {
  removeReport();
}

void JUnitOutputFormatter::removeReport() const {
  // Not std::remove: a folder given by mistake must stay.
  ::unlink(path_.c_str());
}

std::string junitFilePath(const std::string& setting, const std::string& reportName) {
  if (!setting.ends_with('/')) return setting;
  return setting + reportName + ".xml";
}

std::string junitReportName(std::string_view programName,
                            const std::vector<std::string_view>& exactFilters) {
  std::string name(programName);
  for (const std::string_view filter : exactFilters) {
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
  // A file name holds 255 bytes; ".xml" and the ".tmp.<pid>" of the rename
  // need room too. Distinct names stay distinct through the hash.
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

void JUnitOutputFormatter::addSuite(const std::string& name) {
  suites_.push_back({name, timestampNow(), monotonicNow(), std::nullopt, {}});
}

JUnitOutputFormatter::Suite& JUnitOutputFormatter::currentSuite() {
  if (suites_.empty()) addSuite("");
  return open_.empty() ? suites_.back() : suites_[open_.back()];
}

void JUnitOutputFormatter::suiteStarted(const std::string& suiteName) {
  // Until this suite ends, the report of the earlier ones would show green.
  if (written_) removeReport();
  addSuite(suiteName);
  open_.push_back(suites_.size() - 1);
}

void JUnitOutputFormatter::testStarted(const std::string& testName) {
  running_ = TestCase{testName, TestStatus::OK, monotonicNow(), 0, {}};
}

void JUnitOutputFormatter::failureReported(const FailureReport& failure) {
  TestCase* test = running_ ? &*running_ : nullptr;
  if (test == nullptr) {
    // A failure outside any test fails the run: a test case of its own shows it.
    Suite& suite = currentSuite();
    suite.tests.push_back({"(outside any test)", TestStatus::FAILED, 0, 0, {}});
    test = &suite.tests.back();
  }
  test->status = TestStatus::FAILED;
  const std::string text = joinedLines(failure.checkpoints);
  if (const EscapedException* escaped = failure.exception) {
    test->failures.push_back({true, escaped->message + " [" + escaped->kind + "]", escaped->kind,
                              failure.stackTrace + text});
  } else {
    const std::size_t headline = failure.headline;
    test->failures.push_back({false,
                              headline < failure.checkpoints.size()
                                  ? firstLine(failure.checkpoints[headline])
                                  : firstLine(text),
                              {},
                              text});
  }
  // The process ends right after the reporters have the failure.
  if (failure.endsRun) writeFile();
}

void JUnitOutputFormatter::testEnded(const TestResult& testResult) {
  TestCase test = running_.value_or(TestCase{testResult.testName, testResult.status, 0, 0, {}});
  test.name = testResult.testName;
  test.status = testResult.status;
  test.skipReason = testResult.skipReason;
  test.nanoseconds = test.started == 0 ? 0 : monotonicNow() - test.started;
  currentSuite().tests.push_back(std::move(test));
  running_.reset();
}

void JUnitOutputFormatter::suiteEnded() {
  if (open_.empty()) return;
  Suite& suite = suites_[open_.back()];
  open_.pop_back();
  suite.nanoseconds = monotonicNow() - suite.started;
  writeFile();
}

void JUnitOutputFormatter::testsMissing(const std::vector<std::string>& listedNames) {
  for (const std::string& listed : listedNames) {
    const std::size_t split = listed.find("::");
    const bool inSuite = split != std::string::npos;
    addSuite(inSuite ? listed.substr(0, split) : std::string());
    Suite& suite = suites_.back();
    suite.nanoseconds = 0;
    const std::string message = "no test is named " + listed;
    suite.tests.push_back({inSuite ? listed.substr(split + 2) : listed,
                           TestStatus::FAILED,
                           0,
                           0,
                           {{true, message, "MissingTest", message}}});
  }
  writeFile();
}

void JUnitOutputFormatter::addTestCase(std::string& xml, const TestCase& test,
                                       std::string_view suiteName, bool running,
                                       Totals& totals) const {
  const bool error = std::any_of(test.failures.begin(), test.failures.end(),
                                 [](const Failure& f) { return f.error; });
  const TestStatus status = running ? TestStatus::FAILED : test.status;
  totals.tests += 1;
  totals.errors += error ? 1 : 0;
  totals.failures += !error && status == TestStatus::FAILED ? 1 : 0;
  totals.skipped += status == TestStatus::SKIPPED ? 1 : 0;
  // Appended piece by piece: GCC 12 misreads long chains of `+` as overlapping copies.
  xml += "    <testcase";
  xml += attribute("classname", suiteName);
  xml += attribute("name", test.name);
  xml += attribute("time", seconds(running ? monotonicNow() - test.started : test.nanoseconds));
  if (status == TestStatus::OK) {
    xml += "/>\n";
    return;
  }
  xml += ">\n";
  if (status == TestStatus::SKIPPED) {
    xml += "      <skipped";
    if (!test.skipReason.empty()) xml += attribute("message", test.skipReason);
    xml += "/>\n";
  }
  // In the order they happened.
  for (const Failure& failure : test.failures) addFailure(xml, failure);
  if (running && test.failures.empty()) {
    xml += "      <failure message=\"the run stopped in this test\"/>\n";
  }
  xml += "    </testcase>\n";
}

void JUnitOutputFormatter::addFailure(std::string& xml, const Failure& failure) {
  const std::string_view element = failure.error ? "error" : "failure";
  xml += "      <";
  xml += element;
  xml += attribute("message", failure.message);
  if (failure.error) xml += attribute("type", failure.type);
  xml += '>';
  xml += xmlEscape(failure.text);
  xml += "</";
  xml += element;
  xml += ">\n";
}

void JUnitOutputFormatter::addSuiteElement(std::string& xml, const Suite& suite,
                                           Totals& all) const {
  Totals totals;
  std::string cases;
  for (const TestCase& test : suite.tests) addTestCase(cases, test, suite.name, false, totals);
  // The test that is running when an aborted run writes its report.
  if (running_ && !open_.empty() && &suite == &suites_[open_.back()]) {
    addTestCase(cases, *running_, suite.name, true, totals);
  }
  // A suite in which no test ran (the filters, or another process's share,
  // left it out) is no suite of this report.
  if (totals.tests == 0) return;
  totals.nanoseconds = suite.nanoseconds.value_or(monotonicNow() - suite.started);
  xml += "  <testsuite";
  xml += attribute("name", suite.name);
  addCounts(xml, totals);
  xml += attribute("skipped", std::to_string(totals.skipped));
  xml += attribute("time", seconds(totals.nanoseconds));
  xml += attribute("timestamp", suite.timestamp);
  xml += ">\n";
  xml += cases;
  xml += "  </testsuite>\n";
  all.tests += totals.tests;
  all.failures += totals.failures;
  all.errors += totals.errors;
  all.skipped += totals.skipped;
  all.nanoseconds += totals.nanoseconds;
}

void JUnitOutputFormatter::addCounts(std::string& xml, const Totals& totals) {
  xml += attribute("tests", std::to_string(totals.tests));
  xml += attribute("failures", std::to_string(totals.failures));
  xml += attribute("errors", std::to_string(totals.errors));
}

std::string JUnitOutputFormatter::document() const {
  std::string suites;
  Totals totals;
  for (const Suite& suite : suites_) addSuiteElement(suites, suite, totals);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
  xml += attribute("name", programName_);
  addCounts(xml, totals);
  xml += attribute("time", seconds(totals.nanoseconds));
  xml += ">\n";
  xml += suites;
  xml += "</testsuites>\n";
  return xml;
}

void JUnitOutputFormatter::writeFile() {
  // Beside the file, so the rename stays on one file system; named by the
  // process, so two runs writing the same report do not mix their texts.
  const std::string temporary = path_ + ".tmp." + std::to_string(::getpid());
  bool written = false;
  {
    // The folder form's folder, made for the first program that writes there.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document();
    out.flush();
    written = static_cast<bool>(out);
  }
  if (written && std::rename(temporary.c_str(), path_.c_str()) == 0) {
    written_ = true;
    return;
  }
  std::remove(temporary.c_str());
  // A report that CI never gets is a failed run (`lostOutput`); said once,
  // not per suite.
  if (writeFailed_) return;
  writeFailed_ = true;
  runtime::writeError("Error: cannot write the JUnit report " + path_ + "\n");
}

}  // namespace unittest
