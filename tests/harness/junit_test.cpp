// The JUnit reporter: XML escaping, and where the report goes.
#include "harness/junit.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/internal/report_file.hpp"
#include "harness/internal/xml_writer.hpp"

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

// Each rule at the first and the last byte value it covers, and the values
// just outside it.
TEST(XmlEscape, EachRuleAtItsBoundaries) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"\x08\x09\x0A\x0B", "\\x08&#9;&#10;\\x0B"},  // tab and line break amid controls
      {"\x1F\x20", "\\x1F "},                       // the last control, the first printable
      {"\x7E\x7F", "~\\x7F"},                       // the last printable, DEL
      {"\x80", "\\x80"},                            // a continuation byte alone
      {"\xBF", "\\xBF"},
      {"\xC1\x80", "\\xC1\\x80"},                    // overlong two-byte lead
      {"\xC2\x80", "\xC2\x80"},                      // the first two-byte character
      {"\xDF\xBF", "\xDF\xBF"},                      // the last one
      {"\xC2\x7F", "\\xC2\\x7F"},                    // a second byte below 0x80
      {"\xC2\xC0", "\\xC2\\xC0"},                    // and above 0xBF
      {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},           // overlong three-byte
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},              // U+0800
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},              // U+D7FF, below the surrogates
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // U+D800
      {"\xED\xBF\xBF", "\\xED\\xBF\\xBF"},           // U+DFFF
      {"\xEE\x80\x80", "\xEE\x80\x80"},              // U+E000
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},              // U+FFFD, the last before U+FFFE
      {"\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},           // U+FFFE
      {"\xF0\x8F\xBF\xBF", "\\xF0\\x8F\\xBF\\xBF"},  // overlong four-byte
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},      // U+10000
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},      // U+10FFFF
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},  // no lead byte
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(unittest::xmlEscape(c.text), c.escaped) << c.escaped;
}

// The writer's markup: indentation by depth, attributes escaped or taken as
// escaped before, numbers without the heap, character data on its line.
TEST(XmlWriter, WritesElementsAsTheReportLaysThemOut) {
  using Writer = unittest::detail::XmlWriter<unittest::detail::StringSink>;
  const struct {
    void (*write)(Writer&);
    std::string xml;
  } cases[] = {
      {[](Writer& xml) { xml.declaration(); }, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
      {[](Writer& xml) {
         xml.start(2, "testcase");
         xml.attribute("name", "a<b & \"c\"");
         xml.escapedAttribute("classname", "s&amp;t");
         xml.endEmpty();
       },
       "    <testcase name=\"a&lt;b &amp; &quot;c&quot;\" classname=\"s&amp;t\"/>\n"},
      {[](Writer& xml) {
         xml.start(0, "n");
         xml.countAttribute("zero", 0);
         xml.countAttribute("most", UINT64_MAX);
         xml.endStart();
       },
       "<n zero=\"0\" most=\"18446744073709551615\">\n"},
      {[](Writer& xml) {
         xml.start(0, "t");
         xml.thousandthsAttribute("a", 0);
         xml.thousandthsAttribute("b", 5);
         xml.thousandthsAttribute("c", 1050);
         xml.thousandthsAttribute("d", 61999);
         xml.endEmpty();
       },
       "<t a=\"0.000\" b=\"0.005\" c=\"1.050\" d=\"61.999\"/>\n"},
      {[](Writer& xml) {
         xml.start(3, "error");
         xml.endStartBeforeText();
         xml.text("line\nx\x01");
         xml.text(" & more");
         xml.endAfterText("error");
         xml.markup("<kept/>\n");
         xml.end(1, "testsuite");
       },
       "      <error>line&#10;x\\x01 &amp; more</error>\n<kept/>\n  </testsuite>\n"},
  };
  for (const auto& c : cases) {
    std::string written;
    unittest::detail::StringSink sink{written};
    Writer xml(sink);
    c.write(xml);
    EXPECT_EQ(written, c.xml);
  }
}

// A name of exactly the longest length stays as it is; one byte more is cut
// and ends in the hash.
TEST(JUnitReportName, CutExactlyPastItsLimit) {
  constexpr std::size_t longest = 200;
  const std::string program = "tests";
  const std::string fits(longest - program.size() - 1, 'x');
  EXPECT_EQ(unittest::junitReportName(program, {fits}), program + "." + fits);
  const std::string over = unittest::junitReportName(program, {fits + "y"});
  EXPECT_EQ(over.size(), longest);
  EXPECT_EQ(over.substr(0, longest - 17), (program + "." + fits).substr(0, longest - 17));
  EXPECT_EQ(over[longest - 17], '-');
}

namespace {
struct Text final : unittest::detail::ReportText {
  void writeTo(unittest::detail::ReportSink& sink) const noexcept override { sink.append("new"); }
};

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

// A link planted at the name of the temporary file is not followed: the
// file it points to keeps its bytes, and the report lands.
TEST(LandReport, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("land-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path victim = folder / "victim";
  std::ofstream(victim) << "keep";
  char pid[32];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
  for (const char* attempt : {"0", "1"}) {
    std::filesystem::create_symlink(
        victim, folder / (std::string(".report.xml.") + pid + "-" + attempt + ".tmp"));
  }
  const std::string report = (folder / "report.xml").string();
  EXPECT_TRUE(unittest::detail::landReport(report.c_str(), Text()));
  EXPECT_EQ(contents(victim), "keep");
  EXPECT_EQ(contents(report), "new");
  struct stat status {};
  EXPECT_EQ(::lstat(report.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  std::filesystem::remove_all(folder);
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
