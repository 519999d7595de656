/*
 * Keeps a chain of live context scopes per thread and turns it into lines when a failure or
 * warning needs them. Each scope links itself in when constructed and unlinks when destroyed, so
 * scopes must end in reverse order of creation, on the thread that made them. Values become text
 * only when appendContextLines walks the chain and calls each scope's write function; warn puts
 * its own line ahead of that same context.
 */
#include "harness/logging.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "harness/internal/sections.hpp"
#include "harness/value_buffer.hpp"
#include "runtime/assertion.hpp"

namespace unittest::detail {

namespace {

constinit thread_local ScopedContext* innermost = nullptr;

/// The names of a CAPTURE, cut at the commas that stand outside brackets
/// and quotes, without the blanks around them.
std::vector<std::string_view> capturedNames(std::string_view names) {
  std::vector<std::string_view> cut;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  // Runs one step past the end, where a made-up comma closes the last name: `row, f(a, b)` gives
  // "row" and "f(a, b)".
  for (std::size_t i = 0; i <= names.size(); ++i) {
    const char c = i < names.size() ? names[i] : ',';
    if (quote != 0) {
      // Skips the escaped character, so that \" does not end the literal.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 0) {
      std::string_view name = names.substr(start, i - start);
      while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      cut.push_back(name);
      start = i + 1;
    }
  }
  return cut;
}

void appendLines(const ScopedContext& context, std::vector<std::string>& lines) {
  ValueText out;
  context.write(context, out);
  if (context.names == nullptr) {
    lines.push_back(std::move(out.text));
    return;
  }
  const std::vector<std::string_view> names = capturedNames(context.names);
  std::string_view values = out.text;
  for (const std::string_view name : names) {
    const std::size_t end = values.find('\0');
    lines.push_back(std::string(name) + " is " + std::string(values.substr(0, end)));
    // npos needs its own case: npos + 1 wraps to 0, and the last value would be repeated for any
    // name still to come.
    values = end == std::string_view::npos ? std::string_view() : values.substr(end + 1);
  }
}

}  // namespace

ScopedContext::ScopedContext(Write writer, const char* captured) noexcept
    : Written{writer}, outer(innermost), names(captured) {
  // The chain holds this address, so the object must not move; copying is deleted, and `scoped`
  // returns it through guaranteed elision.
  innermost = this;
}

ScopedContext::~ScopedContext() {
  innermost = outer;
}

void appendContextLines(std::vector<std::string>& lines) {
  std::vector<const ScopedContext*> scopes;
  for (const ScopedContext* context = innermost; context != nullptr; context = context->outer)
    scopes.push_back(context);
  // The chain starts at the innermost scope; walking it backwards shows the outermost context
  // first.
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) appendLines(**scope, lines);
  std::string section = sectionLine();
  if (!section.empty()) lines.push_back(std::move(section));
}

void warn(const char* file, Place place, const Written& text) {
  ValueText line{runtime::positionText(runtime::SourceLocation(file, place.line, place.column)) +
                 ": Warning: "};
  text.write(text, line);
  std::vector<std::string> lines{std::move(line.text)};
  appendContextLines(lines);
  announceWarning(lines);
}

}  // namespace unittest::detail
