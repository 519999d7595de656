// The compile-time analysis of a check's condition text: its form (a
// comparison with `==` or `!=`, a negation, or anything else) and the texts
// of its operands, each marked when it is a literal, which gets no line of
// its own in a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace unittest::detail {

/// The four forms of a condition.
enum class Form : std::uint8_t { plain, equal, notEqual, negation };

struct OperandText {
  std::string_view text;
  bool literal = false;
};

/// The texts of one check, split from its condition text.
struct CheckTexts {
  std::string_view condition;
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

constexpr std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// The length of the quoted literal at the start of `text` (a string or a
/// character literal, with an encoding prefix, raw or not, and a user-defined
/// suffix), or 0 when `text` does not start with one.
constexpr std::size_t quotedLiteralLength(std::string_view text) noexcept {
  std::size_t i = 0;
  for (std::string_view prefix : {"u8", "u", "U", "L"}) {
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
    const std::size_t open = text.find('(', i);
    if (open == std::string_view::npos) return 0;
    const std::string_view delimiter = text.substr(i + 1, open - i - 1);
    std::size_t close = open;
    const auto endsHere = [&](std::size_t at) {
      return text.substr(at + 1, delimiter.size()) == delimiter &&
             at + 1 + delimiter.size() < text.size() && text[at + 1 + delimiter.size()] == '"';
    };
    do {
      close = text.find(')', close + 1);
      if (close == std::string_view::npos) return 0;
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
constexpr bool isTextLiteral(std::string_view text) noexcept {
  if (text.empty()) return false;
  while (!text.empty()) {
    const std::size_t length = quotedLiteralLength(text);
    if (length == 0) return false;
    text = trim(text.substr(length));
  }
  return true;
}

/// Whether `text` is a number: digits, letters of bases and suffixes, a
/// point, digit separators, and a sign only in front or after an exponent.
constexpr bool isNumberLiteral(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || !isDigit(text.front())) return false;
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  for (std::size_t i = 0; i < text.size(); ++i) {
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
constexpr bool isLiteral(std::string_view text) noexcept {
  if (text == "true" || text == "false" || text == "nullptr") return true;
  return isNumberLiteral(text) || isTextLiteral(text);
}

/// The position of the first `==` or `!=` outside brackets and quotes, and
/// its form; `plain` when there is none.
struct TopLevelComparison {
  std::size_t at = std::string_view::npos;
  Form form = Form::plain;
};

/// The length of the token at the start of `text` that hides an `=` or a
/// bracket from the scan: a number (whose `'` are digit separators), a
/// string or character literal with its prefix, or a name; 0 for anything
/// else.
constexpr std::size_t opaqueTokenLength(std::string_view text) noexcept {
  if (text.empty()) return 0;
  if (const std::size_t literal = quotedLiteralLength(text); literal != 0) return literal;
  std::size_t i = 0;
  if (isDigit(text.front())) {
    while (i < text.size() && (isWordChar(text[i]) || text[i] == '\'' || text[i] == '.')) ++i;
  } else {
    while (i < text.size() && isWordChar(text[i])) ++i;
  }
  return i;
}

constexpr TopLevelComparison findComparison(std::string_view text) noexcept {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t token = opaqueTokenLength(text.substr(i)); token != 0) {
      i += token - 1;
      continue;
    }
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (depth == 0 && i + 1 < text.size() && text[i + 1] == '=' &&
               (i + 2 == text.size() || text[i + 2] != '=')) {
      const bool afterOperator =
          i > 0 && std::string_view("=!<>").find(text[i - 1]) != std::string_view::npos;
      if (c == '=' && !afterOperator) return {i, Form::equal};
      if (c == '!') return {i, Form::notEqual};
    }
  }
  return {};
}

/// The operand of a leading `not` or `!`, or the empty view.
constexpr std::string_view negatedOperand(std::string_view text) noexcept {
  if (text.starts_with("!") && !text.starts_with("!=")) return text.substr(1);
  if (text.starts_with("not") && text.size() > 3 && (isSpace(text[3]) || text[3] == '('))
    return text.substr(3);
  return {};
}

constexpr OperandText operand(std::string_view text) noexcept {
  const std::string_view trimmed = trim(text);
  return {trimmed, isLiteral(trimmed)};
}

/// Splits a condition text into its form and operand texts.
constexpr CheckTexts splitCondition(std::string_view condition) {
  const std::string_view text = trim(condition);
  const TopLevelComparison comparison = findComparison(text);
  if (comparison.form != Form::plain) {
    return {condition, comparison.form, operand(text.substr(0, comparison.at)),
            operand(text.substr(comparison.at + 2))};
  }
  const std::string_view negated = negatedOperand(text);
  if (!negated.empty()) return {condition, Form::negation, operand(negated), {}};
  return {condition, Form::plain, {}, {}};
}

}  // namespace unittest::detail
