// The JUnit reporter: XML escaping, and where the report goes.
#include "harness/junit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The rows group into four outcomes: markup characters become entities, newline and tab become
// numeric references, bytes XML cannot carry become a backslash, an x and two upper-case hex
// digits, and valid UTF-8 is left alone.
TEST(XmlEscape, EscapesMarkupAndBytesXmlCannotHold) {
  const struct {
    // A std::string with an explicit length keeps the row that holds a null byte whole; a plain C
    // string would stop after "nul".
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain text", "plain text"},
      {"a < b && c > \"d\" 'e'", "a &lt; b &amp;&amp; c &gt; &quot;d&quot; &apos;e&apos;"},
      {"line\nbreak\ttab", "line&#10;break&#9;tab"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x1b[31m", "\\x1B[31m"},
      {"\r\x7f", "\\x0D\\x7F"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 passes through
      {"\xe2\x82\xac 4-byte \xf0\x9f\x98\x80", "\xe2\x82\xac 4-byte \xf0\x9f\x98\x80"},
      {"\xff\xfe", "\\xFF\\xFE"},           // never valid UTF-8
      {"\xc3", "\\xC3"},                    // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},           // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      // Well formed, but not XML 1.0 characters; their neighbours are.
      {"a\xef\xbf\xbe b\xef\xbf\xbf", "a\\xEF\\xBF\\xBE b\\xEF\\xBF\\xBF"},
      {"\xef\xbf\xbd\xef\xbf\xbc", "\xef\xbf\xbd\xef\xbf\xbc"},
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(unittest::xmlEscape(c.text), c.escaped) << c.text;
}

// Only a trailing slash marks a folder, and the name plus ".xml" is then appended, so "/" gives
// "/tests.xml".
TEST(JUnitFilePath, AFolderGetsTheReportsName) {
  const struct {
    std::string setting;
    std::string path;
  } cases[] = {
      {"report.xml", "report.xml"},
      {"out/report.xml", "out/report.xml"},
      {"reports/", "reports/tests.xml"},
      {"/", "/tests.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unittest::junitFilePath(c.setting, "tests"), c.path) << c.setting;
  }
}

// Filters are percent-encoded byte by byte and joined by dots. The percent sign is encoded too, so
// "s::%41" gives "%2541" and cannot be mistaken for an encoded "A".
TEST(JUnitReportName, ExactFiltersGiveEachProcessItsOwnFile) {
  const std::string longName(300, 'x');
  const struct {
    std::vector<std::string_view> filters;
    std::string name;
  } cases[] = {
      {{}, "tests"},
      {{"unit::passes"}, "tests.unit%3A%3Apasses"},
      {{"a*b::c", "a/b c"}, "tests.a%2Ab%3A%3Ac.a%2Fb%20c"},
      {{"s::%41"}, "tests.s%3A%3A%2541"},
      {{"s::x-y_z9"}, "tests.s%3A%3Ax-y_z9"},
      {{"caf\xc3\xa9 \xef\xbf\xbf"}, "tests.caf%C3%A9%20%EF%BF%BF"},
  };
  for (const auto& c : cases) EXPECT_EQ(unittest::junitReportName("tests", c.filters), c.name);
  // Too long for a file: cut, and told apart by a hash of the whole name.
  const std::string first = unittest::junitReportName("tests", {longName + "1"});
  // The two filters differ only in character 301, beyond the 200 the file name may have, so the
  // names differ only if the hash covers the uncut text.
  const std::string second = unittest::junitReportName("tests", {longName + "2"});
  EXPECT_EQ(first.size(), 200U);
  EXPECT_NE(first, second);
  // The cut keeps the front of the name readable.
  EXPECT_EQ(first.substr(0, 100), second.substr(0, 100));
}

}  // namespace
