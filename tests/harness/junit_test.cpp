// The JUnit reporter: XML escaping, and where the report goes.
#include "harness/junit.hpp"

#include <gtest/gtest.h>

#include <string>

#include "harness/settings.hpp"

namespace {

TEST(XmlEscape, EscapesMarkupAndBytesXmlCannotHold) {
  const struct {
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
  };
  for (const auto& c : cases) EXPECT_EQ(unittest::xmlEscape(c.text), c.escaped) << c.text;
}

TEST(JUnitFilePath, AFolderGetsTheProgramsName) {
  const std::string program = unittest::programName();
  const struct {
    std::string setting;
    std::string path;
  } cases[] = {
      {"report.xml", "report.xml"},
      {"out/report.xml", "out/report.xml"},
      {"reports/", "reports/" + program + ".xml"},
      {"/", "/" + program + ".xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(unittest::junitFilePath(c.setting), c.path) << c.setting;
}

}  // namespace
