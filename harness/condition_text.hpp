// The compile-time analysis of a check's condition text: its form (a
// comparison, a negation, or anything else) and the texts
// of its operands, each marked when it is a literal, which gets no line of
// its own in a failure.
#pragma once

#include <cstdint>

#include "harness/basics/size.hpp"

namespace unittest::detail {

/// A range of text, the part of `TextRange` that the split needs:
/// the header of a check stays free of the string headers.
struct TextRange {
  static constexpr Size npos = static_cast<Size>(-1);

  const char* start = "";
  Size length = 0;

  constexpr TextRange() noexcept = default;
  constexpr TextRange(const char* text, Size size) noexcept : start(text), length(size) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a literal stands for its range
  constexpr TextRange(const char* text) noexcept : start(text), length(__builtin_strlen(text)) {}
  /// A `std::string`, a `std::string_view` or any other text with a size.
  template <class Text>
  requires requires(const Text& text) {
    static_cast<const char*>(text.data());
    static_cast<Size>(text.size());
  }
  // NOLINTNEXTLINE(google-explicit-constructor): a text stands for its range
  constexpr TextRange(const Text& text) noexcept : start(text.data()), length(text.size()) {}

  [[nodiscard]] constexpr const char* data() const noexcept { return start; }
  [[nodiscard]] constexpr Size size() const noexcept { return length; }
  [[nodiscard]] constexpr bool empty() const noexcept { return length == 0; }
  [[nodiscard]] constexpr char operator[](Size at) const noexcept { return start[at]; }
  [[nodiscard]] constexpr char front() const noexcept { return start[0]; }
  [[nodiscard]] constexpr char back() const noexcept { return start[length - 1]; }

  constexpr void remove_prefix(Size count) noexcept {
    start += count;
    length -= count;
  }
  constexpr void remove_suffix(Size count) noexcept { length -= count; }

  /// Up to `count` bytes from `at`.
  [[nodiscard]] constexpr TextRange substr(Size at, Size count = npos) const noexcept {
    if (at > length) at = length;
    return {start + at, count < length - at ? count : length - at};
  }
  [[nodiscard]] constexpr bool starts_with(TextRange prefix) const noexcept {
    return prefix.length <= length && substr(0, prefix.length) == prefix;
  }
  [[nodiscard]] constexpr Size find(char c, Size from = 0) const noexcept {
    for (Size i = from; i < length; ++i) {
      if (start[i] == c) return i;
    }
    return npos;
  }

  friend constexpr bool operator==(TextRange a, TextRange b) noexcept {
    if (a.length != b.length) return false;
    for (Size i = 0; i < a.length; ++i) {
      if (a.start[i] != b.start[i]) return false;
    }
    return true;
  }
};

/// The forms of a condition.
enum class Form : std::uint8_t {
  plain,
  equal,
  notEqual,
  negation,
  less,
  lessEqual,
  greater,
  greaterEqual
};

/// Whether a condition of `form` has two operands.
constexpr bool isComparison(Form form) noexcept {
  return form == Form::equal || form == Form::notEqual || form >= Form::less;
}

struct OperandText {
  TextRange text;
  bool literal = false;
};

/// The texts of one check, split from its condition text.
struct CheckTexts {
  TextRange condition;
  Form form = Form::plain;
  OperandText left;
  OperandText right;
};

constexpr bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr bool isWordChar(char c) noexcept {
  return isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr TextRange trim(TextRange text) noexcept {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// The length of the quoted literal at the start of `text` (a string or a
/// character literal, with an encoding prefix, raw or not, and a user-defined
/// suffix), or 0 when `text` does not start with one.
constexpr Size quotedLiteralLength(TextRange text) noexcept {
  // Most bytes start no literal; answering them at once keeps the split
  // cheap, since it runs at compile time for every check.
  if (text.empty()) return 0;
  const char first = text.front();
  if (first != '"' && first != '\'' && first != 'u' && first != 'U' && first != 'L' && first != 'R')
    return 0;
  Size i = 0;
  const char* const prefixes[] = {"u8", "u", "U", "L"};
  for (TextRange prefix : prefixes) {
    if (text.starts_with(prefix)) {
      i = prefix.size();
      break;
    }
  }
  const bool raw = i < text.size() && text[i] == 'R';
  if (raw) ++i;
  if (i >= text.size() || (text[i] != '"' && (raw || text[i] != '\''))) return 0;
  const char quote = text[i];
  if (raw) {
    const Size open = text.find('(', i);
    if (open == TextRange::npos) return 0;
    const TextRange delimiter = text.substr(i + 1, open - i - 1);
    Size close = open;
    const auto endsHere = [&](Size at) {
      return text.substr(at + 1, delimiter.size()) == delimiter &&
             at + 1 + delimiter.size() < text.size() && text[at + 1 + delimiter.size()] == '"';
    };
    do {
      close = text.find(')', close + 1);
      if (close == TextRange::npos) return 0;
    } while (!endsHere(close));
    i = close + delimiter.size() + 2;
  } else {
    for (++i; i < text.size() && text[i] != quote; ++i) {
      if (text[i] == '\\') ++i;
    }
    if (i >= text.size()) return 0;
    ++i;
  }
  while (i < text.size() && isWordChar(text[i])) ++i;  // a user-defined suffix
  return i;
}

/// Whether `text` is one string literal or several that the compiler joins.
constexpr bool isTextLiteral(TextRange text) noexcept {
  if (text.empty()) return false;
  while (!text.empty()) {
    const Size length = quotedLiteralLength(text);
    if (length == 0) return false;
    text = trim(text.substr(length));
  }
  return true;
}

/// Whether `text` is a number: digits, letters of bases and suffixes, a
/// point, digit separators, and a sign only in front or after an exponent.
constexpr bool isNumberLiteral(TextRange text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || !isDigit(text.front())) return false;
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  for (Size i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : '\0';
    const bool exponentSign = (c == '-' || c == '+') && (hex ? before == 'p' || before == 'P'
                                                             : before == 'e' || before == 'E');
    if (!isWordChar(c) && c != '.' && c != '\'' && !exponentSign) return false;
  }
  return true;
}

/// Whether `text` is a literal: a number, a string or character literal, or
/// `true`, `false` or `nullptr`.
constexpr bool isLiteral(TextRange text) noexcept {
  if (text == "true" || text == "false" || text == "nullptr") return true;
  return isNumberLiteral(text) || isTextLiteral(text);
}

/// The position of the top-level comparison and its form; `plain` when
/// there is none.
struct TopLevelComparison {
  Size at = TextRange::npos;
  Form form = Form::plain;
  Size length = 2;
};

/// The length of the token at the start of `text` that hides an `=` or a
/// bracket from the scan: a number (whose `'` are digit separators), a
/// string or character literal with its prefix, or a name; 0 for anything
/// else.
constexpr Size opaqueTokenLength(TextRange text) noexcept {
  if (text.empty()) return 0;
  if (const Size literal = quotedLiteralLength(text); literal != 0) return literal;
  Size i = 0;
  if (isDigit(text.front())) {
    while (i < text.size() && (isWordChar(text[i]) || text[i] == '\'' || text[i] == '.')) ++i;
  } else {
    while (i < text.size() && isWordChar(text[i])) ++i;
  }
  return i;
}

/// The relational operator (`<`, `<=`, `>`, `>=`) at `at`, or `plain` for a
/// shift, `<=>`, `->` or any other byte.
constexpr TopLevelComparison relationalAt(TextRange text, Size at) noexcept {
  const char c = text[at];
  if (c != '<' && c != '>') return {};
  const char before = at > 0 ? text[at - 1] : '\0';
  const char next = at + 1 < text.size() ? text[at + 1] : '\0';
  if (next == c || before == c || (c == '>' && before == '-') || (c == '>' && before == '='))
    return {};
  if (next == '=') {
    if (c == '<' && at + 2 < text.size() && text[at + 2] == '>') return {};
    return {at, c == '<' ? Form::lessEqual : Form::greaterEqual, 2};
  }
  return {at, c == '<' ? Form::less : Form::greater, 1};
}

/// The comparison that splits the condition: the first `==` or `!=` outside
/// brackets and quotes, else the one relational operator. Several relational
/// operators leave the text unsplit: the `<` and `>` of template arguments
/// look the same. Whether the operands get lines is the evaluation's to say:
/// a condition such as `a == b && c` is tested as written, with no lines.
constexpr TopLevelComparison findComparison(TextRange text) noexcept {
  TopLevelComparison relational;
  int relationalCount = 0;
  int depth = 0;
  for (Size i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Only a name, a number or a literal is a token; other bytes are
    // looked at alone, without the token scan's cost.
    if (isWordChar(c) || c == '"' || c == '\'') {
      if (const Size token = opaqueTokenLength(text.substr(i)); token != 0) {
        i += token - 1;
        continue;
      }
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (depth != 0) {
      continue;
    } else if (c == '<' || c == '>') {
      const TopLevelComparison found = relationalAt(text, i);
      if (found.form == Form::plain) continue;
      if (relationalCount++ == 0) relational = found;
      i += found.length - 1;
    } else if (i + 1 < text.size() && text[i + 1] == '=' &&
               (i + 2 == text.size() || text[i + 2] != '=')) {
      const bool afterOperator = i > 0 && TextRange("=!<>").find(text[i - 1]) != TextRange::npos;
      if (c == '=' && !afterOperator) return {i, Form::equal};
      if (c == '!') return {i, Form::notEqual};
    }
  }
  return relationalCount == 1 ? relational : TopLevelComparison{};
}

/// The operand of a leading `not` or `!`, or the empty view.
constexpr TextRange negatedOperand(TextRange text) noexcept {
  if (text.starts_with("!") && !text.starts_with("!=")) return text.substr(1);
  if (text.starts_with("not") && text.size() > 3 && (isSpace(text[3]) || text[3] == '('))
    return text.substr(3);
  return {};
}

constexpr OperandText operand(TextRange text) noexcept {
  const TextRange trimmed = trim(text);
  return {trimmed, isLiteral(trimmed)};
}

/// Splits a condition text into its form and operand texts.
constexpr CheckTexts splitCondition(TextRange condition) {
  const TextRange text = trim(condition);
  const TopLevelComparison comparison = findComparison(text);
  if (comparison.form != Form::plain) {
    return {condition, comparison.form, operand(text.substr(0, comparison.at)),
            operand(text.substr(comparison.at + comparison.length))};
  }
  const TextRange negated = negatedOperand(text);
  if (!negated.empty()) return {condition, Form::negation, operand(negated), {}};
  return {condition, Form::plain, {}, {}};
}

}  // namespace unittest::detail
