// Terminal styling with ECMA-48 SGR sequences, and the two writers through
// which everything reaches standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace terminal {

/// SGR style codes 1 to 9.
enum class Style : std::uint8_t {
  bright = 1,
  dim,
  italic,
  underscore,
  blink,
  blinkRapid,
  reverse,
  hidden,
  strikethrough,
};

/// A set of styles; style code n is bit n - 1.
class StyleSet {
 public:
  constexpr StyleSet() noexcept = default;
  constexpr StyleSet(std::initializer_list<Style> styles) noexcept {
    for (Style style : styles) bits_ |= bit(style);
  }
  [[nodiscard]] constexpr bool contains(Style style) const noexcept {
    return (bits_ & bit(style)) != 0;
  }

 private:
  static constexpr std::uint16_t bit(Style style) noexcept {
    return static_cast<std::uint16_t>(1U << (static_cast<unsigned>(style) - 1U));
  }
  std::uint16_t bits_ = 0;
};

/// SGR foreground colour codes; the bright variant of each is the code + 60.
enum class ForegroundColor : int {
  black = 30,
  red,
  green,
  yellow,
  blue,
  magenta,
  cyan,
  white,
  defaultColor = 39,
};

/// The foreground code written last, and the background code; both 0 after
/// `resetAttributes`.
inline int gFG = 0;
inline int gBG = 0;

/// "\x1b[" + code in decimal + "m".
[[nodiscard]] std::string ansiStyleCode(int code);

/// Writes `text` to `stream` through its buffer; raises `IOError` when the
/// stream reports an error (with the errno text) or takes fewer bytes.
void write(std::FILE* stream, std::string_view text);

/// Writes the pieces and a line break to standard output under the stream's
/// lock, then flushes. Never reports an error, but keeps the error number of
/// the first write or flush that failed for `lostOutputError`.
void echoBinSafe(std::initializer_list<std::string_view> pieces);
/// The same on another stream.
void echoBinSafe(std::FILE* stream, std::initializer_list<std::string_view> pieces);

/// The error number of the first failed write or flush of `echoBinSafe`, or
/// 0: errno itself may name a later, unrelated failure by then.
[[nodiscard]] int lostOutputError() noexcept;

/// Writes the sequence of every style in `styles`, in ascending code order.
void setStyle(std::FILE* stream, StyleSet styles);

/// Sets `gFG` to `color` (+ 60 when bright) and writes its sequence.
void setForegroundColor(std::FILE* stream, ForegroundColor color, bool bright = false);

/// Writes the reset sequence, then sets `gFG` and `gBG` to 0.
void resetAttributes(std::FILE* stream);

/// Whether the environment asks every program for plain output: NO_COLOR
/// set to a text that is not empty (the convention of no-color.org).
[[nodiscard]] bool noColorRequested() noexcept;

/// Whether `stream`'s file descriptor is a terminal.
[[nodiscard]] bool isatty(std::FILE* stream) noexcept;

}  // namespace terminal
