#include "harness/junit.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace unittest {

namespace {

/// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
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
  return length;
}

void addHexByte(std::string& out, unsigned char byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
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
          addHexByte(out, byte);
        }
    }
    text.remove_prefix(taken);
  }
  return out;
}

void JUnitOutputFormatter::suiteStarted(const std::string& suiteName) {
  suites_.push_back({suiteName, {}});
}

void JUnitOutputFormatter::testStarted(const std::string& /*testName*/) {
  pendingFailures_.clear();
}

void JUnitOutputFormatter::failureOccurred(const std::vector<std::string>& checkpoints,
                                           const std::string& stackTrace) {
  std::string text = stackTrace;
  for (const std::string& checkpoint : checkpoints) text += checkpoint + "\n";
  pendingFailures_.push_back(std::move(text));
}

void JUnitOutputFormatter::testEnded(const TestResult& testResult) {
  if (suites_.empty()) suites_.push_back({testResult.suiteName, {}});
  suites_.back().tests.push_back(
      {testResult.testName, testResult.status, std::move(pendingFailures_)});
  pendingFailures_.clear();
}

void JUnitOutputFormatter::suiteEnded() {
  writeFile();
}

std::string JUnitOutputFormatter::document() const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
  for (const Suite& suite : suites_) {
    std::size_t failed = 0;
    for (const TestCase& test : suite.tests) failed += test.status == TestStatus::FAILED ? 1 : 0;
    xml += "  <testsuite" + attribute("name", suite.name) +
           attribute("tests", std::to_string(suite.tests.size())) +
           attribute("failures", std::to_string(failed)) + ">\n";
    for (const TestCase& test : suite.tests) {
      xml += "    <testcase" + attribute("classname", suite.name) + attribute("name", test.name);
      if (test.status == TestStatus::OK) {
        xml += "/>\n";
        continue;
      }
      xml += ">\n";
      if (test.status == TestStatus::SKIPPED) xml += "      <skipped/>\n";
      for (const std::string& failure : test.failures) {
        const std::string_view firstLine = std::string_view(failure).substr(0, failure.find('\n'));
        xml += "      <failure" + attribute("message", firstLine) + ">" + xmlEscape(failure) +
               "</failure>\n";
      }
      xml += "    </testcase>\n";
    }
    xml += "  </testsuite>\n";
  }
  return xml + "</testsuites>\n";
}

void JUnitOutputFormatter::writeFile() const {
  // Beside the file, so the rename stays on one file system; named by the
  // process, so two runs writing the same report do not mix their texts.
  const std::string temporary = path_ + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document();
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      std::fprintf(stderr, "Error: cannot write the JUnit report %s\n", path_.c_str());
      return;
    }
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "Error: cannot write the JUnit report %s\n", path_.c_str());
  }
}

std::unique_ptr<JUnitOutputFormatter> junitFormatterFromEnvironment() {
  const char* path = std::getenv("ZUTTEST_JUNIT_XML");
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<JUnitOutputFormatter>(path);
}

}  // namespace unittest
