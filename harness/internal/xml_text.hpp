// Text as XML 1.0 holds it, as character data or an attribute's value:
// markup characters as entities, and each byte that XML cannot hold (a
// control byte, ill-formed UTF-8 such as an encoded surrogate, the bytes of
// U+FFFE and U+FFFF) as the four characters `\xHH`, so that any text a
// test produced reaches the report readable and the document stays valid.
// Into any sink with `append(std::string_view)`: a fatal stop escapes into
// its file's buffer, without the heap.
#pragma once

#include <cstddef>
#include <string_view>

namespace unittest::detail {

/// The length of the well-formed UTF-8 sequence at the start of `text` when
/// XML may hold its character, else 0 (also for ASCII, which has rules of
/// its own).
[[nodiscard]] std::size_t xmlCharacterLength(std::string_view text) noexcept;

/// The entity or character reference that stands for `byte`, or empty when
/// the byte stands for itself or is not held at all. Line breaks and tabs
/// are references too: an attribute's value keeps them only so.
[[nodiscard]] std::string_view xmlEntity(unsigned char byte) noexcept;

/// Appends `text` escaped.
template <class Sink>
void appendXmlEscaped(Sink& out, std::string_view text) noexcept(noexcept(out.append(text))) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    std::size_t taken = 1;
    if (const std::string_view named = xmlEntity(byte); !named.empty()) {
      out.append(named);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out.append(text.substr(0, 1));
    } else if (const std::size_t length = byte >= 0x80 ? xmlCharacterLength(text) : 0; length > 0) {
      out.append(text.substr(0, length));
      taken = length;
    } else {
      const char hex[] = {'\\', 'x', "0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 0xF]};
      out.append(std::string_view(hex, sizeof hex));
    }
    text.remove_prefix(taken);
  }
}

}  // namespace unittest::detail
