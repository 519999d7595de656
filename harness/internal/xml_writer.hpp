// The markup of an XML document, written piece by piece into a sink with
// `append(std::string_view)`: a string, or a report file's buffer when a
// fatal stop writes with system calls alone. Each element on a line of its
// own, indented two spaces a level, except character data, which stays
// inside its element's line.
//
//   XmlWriter xml(sink);
//   xml.start(1, "testcase");
//   xml.attribute("name", name);      // escaped here
//   xml.endStart();                   // ">\n"
//   ...
//   xml.end(1, "testcase");           // "  </testcase>\n"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "harness/internal/xml_text.hpp"

namespace unittest::detail {

/// A sink that appends to a string.
struct StringSink {
  std::string& text;
  void append(std::string_view piece) { text += piece; }
};

template <class Sink>
class XmlWriter {
 public:
  explicit XmlWriter(Sink& sink) noexcept : out_(sink) {}

  void declaration() { out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

  /// "<name", at `depth` levels in.
  void start(int depth, std::string_view name) {
    indent(depth);
    out_.append("<");
    out_.append(name);
  }
  /// name="value", the value escaped.
  void attribute(std::string_view name, std::string_view value) {
    attributeStart(name);
    appendXmlEscaped(out_, value);
    out_.append("\"");
  }
  /// name="value", of a value escaped before (kept so for a stop).
  void escapedAttribute(std::string_view name, std::string_view escapedValue) {
    attributeStart(name);
    out_.append(escapedValue);
    out_.append("\"");
  }
  /// name="count", in decimal.
  void countAttribute(std::string_view name, std::uint64_t count) {
    attributeStart(name);
    number(count);
    out_.append("\"");
  }
  /// name="units.thousandths": "2.050" for 2050.
  void thousandthsAttribute(std::string_view name, std::uint64_t thousandths) {
    attributeStart(name);
    number(thousandths / 1000);
    const auto fraction = static_cast<unsigned>(thousandths % 1000);
    const char digits[] = {'.', static_cast<char>('0' + fraction / 100),
                           static_cast<char>('0' + fraction / 10 % 10),
                           static_cast<char>('0' + fraction % 10)};
    out_.append(std::string_view(digits, sizeof digits));
    out_.append("\"");
  }

  /// The end of a start tag whose content follows on lines of its own.
  void endStart() { out_.append(">\n"); }
  /// The end of an empty element's tag.
  void endEmpty() { out_.append("/>\n"); }
  /// The end of a start tag whose character data follows on its line.
  void endStartBeforeText() { out_.append(">"); }
  /// Character data, escaped.
  void text(std::string_view text) { appendXmlEscaped(out_, text); }
  /// The end tag after character data, which ends the line.
  void endAfterText(std::string_view name) {
    out_.append("</");
    out_.append(name);
    out_.append(">\n");
  }
  /// "</name>", at `depth` levels in.
  void end(int depth, std::string_view name) {
    indent(depth);
    out_.append("</");
    out_.append(name);
    out_.append(">\n");
  }
  /// Whole elements written before, as they are.
  void markup(std::string_view written) { out_.append(written); }

 private:
  void indent(int depth) {
    for (int level = 0; level < depth; ++level) out_.append("  ");
  }
  void attributeStart(std::string_view name) {
    out_.append(" ");
    out_.append(name);
    out_.append("=\"");
  }
  /// Without the heap.
  void number(std::uint64_t value) {
    char digits[24];
    std::size_t at = sizeof digits;
    do {
      digits[--at] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    out_.append(std::string_view(digits + at, sizeof digits - at));
  }

  Sink& out_;
};

}  // namespace unittest::detail
