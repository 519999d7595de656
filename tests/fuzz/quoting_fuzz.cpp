// The quoted text of strings, and single escaped bytes, decoded back by the
// escape table: the decoding must give the input again, every escape must be
// the one the table prescribes for its byte, and no control byte may remain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "optional/text.hpp"

namespace {

/// The escape table, byte to the letter after the backslash.
std::optional<char> letterOf(unsigned char byte) {
  switch (byte) {
    case 7:
      return 'a';
    case 8:
      return 'b';
    case 9:
      return 't';
    case 10:
      return 'n';
    case 11:
      return 'v';
    case 12:
      return 'f';
    case 13:
      return 'c';
    case 27:
      return 'e';
    case '"':
      return '"';
    case '\'':
      return '\'';
    case '\\':
      return '\\';
    default:
      return std::nullopt;
  }
}

std::optional<unsigned char> byteOfLetter(char letter) {
  for (int byte = 0; byte < 256; ++byte) {
    if (letterOf(static_cast<unsigned char>(byte)) == letter)
      return static_cast<unsigned char>(byte);
  }
  return std::nullopt;
}

std::optional<unsigned char> upperHexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return std::nullopt;
}

/// Decodes `text` from `pos` up to `end`; nullopt when it holds anything
/// the table would not have written: a bare quote, apostrophe or control
/// byte, an unknown escape, a `\x` for a byte that has another form, or
/// (unless `highBytesRaw`) a raw byte from 128 up.
std::optional<std::string> decode(const std::string& text, std::size_t pos, std::size_t end,
                                  bool highBytesRaw) {
  std::string bytes;
  while (pos < end) {
    const auto c = static_cast<unsigned char>(text[pos++]);
    if (c >= 128) {
      if (!highBytesRaw) return std::nullopt;
      bytes += static_cast<char>(c);
    } else if (c < 32 || c == 127 || c == '"' || c == '\'') {
      return std::nullopt;
    } else if (c != '\\') {
      bytes += static_cast<char>(c);
    } else if (pos < end && text[pos] == 'x') {
      if (end - pos < 3) return std::nullopt;
      const auto high = upperHexDigit(text[pos + 1]);
      const auto low = upperHexDigit(text[pos + 2]);
      if (!high || !low) return std::nullopt;
      const auto byte = static_cast<unsigned char>(*high * 16 + *low);
      const bool printable = byte >= 32 && byte <= 126;
      if (printable || letterOf(byte) || (highBytesRaw && byte >= 128)) return std::nullopt;
      bytes += static_cast<char>(byte);
      pos += 3;
    } else {
      if (pos == end) return std::nullopt;
      const auto byte = byteOfLetter(text[pos++]);
      if (!byte) return std::nullopt;
      bytes += static_cast<char>(*byte);
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Appending keeps what the destination held.
  const std::string before = "x\"";
  std::string quoted = before;
  options::addQuoted(quoted, input);
  if (quoted.compare(0, before.size(), before) != 0) std::abort();
  const std::size_t first = before.size();
  if (quoted.size() < first + 2 || quoted[first] != '"' || quoted.back() != '"') std::abort();
  for (std::size_t i = first; i < quoted.size(); ++i) {
    const auto c = static_cast<unsigned char>(quoted[i]);
    if (c < 32 || c == 127) std::abort();
  }
  if (decode(quoted, first + 1, quoted.size() - 1, true) != input) std::abort();

  // Each byte alone, high bytes included, through both overloads.
  for (const char byte : input) {
    std::string escaped;
    options::addEscapedChar(escaped, static_cast<unsigned char>(byte));
    std::string viaChar;
    options::addEscapedChar(viaChar, byte);
    if (escaped != viaChar) std::abort();
    if (escaped.size() != 1 && escaped.size() != 2 && escaped.size() != 4) std::abort();
    if (decode(escaped, 0, escaped.size(), false) != std::string(1, byte)) std::abort();
  }
  return 0;
}
