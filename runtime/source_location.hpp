// A source position captured at the call site.
//
// std::source_location needs a compiler built-in that Clang 14 lacks, so this
// is the small portable subset the project uses: file, line and column of
// the expression that evaluates `SourceLocation::current()` as a default
// argument.
#pragma once

#include <cstdint>

#if defined(__has_builtin)
#if __has_builtin(__builtin_source_location)
#define RUNTIME_HAS_STD_SOURCE_LOCATION 1
#include <source_location>
#endif
#endif

namespace runtime {

class SourceLocation {
 public:
#if defined(RUNTIME_HAS_STD_SOURCE_LOCATION)
  static constexpr SourceLocation current(
      std::source_location here = std::source_location::current()) noexcept {
    return SourceLocation(here.file_name(), here.line(), here.column());
  }
#else
  static constexpr SourceLocation current(
      const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE(),
      std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    return SourceLocation(file, line, column);
  }
#endif

  constexpr SourceLocation() noexcept = default;
  constexpr SourceLocation(const char* file, std::uint_least32_t line,
                           std::uint_least32_t column) noexcept
      : file_(file), line_(line), column_(column) {}

  [[nodiscard]] constexpr const char* file_name() const noexcept {
    return file_;
  }
  [[nodiscard]] constexpr std::uint_least32_t line() const noexcept {
    return line_;
  }
  [[nodiscard]] constexpr std::uint_least32_t column() const noexcept {
    return column_;
  }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};

}  // namespace runtime
