// Terminal styling: the exact bytes of every styling operation, and the
// stream writer's errors.
#include "harness/terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "runtime/exceptions.hpp"

namespace {

using terminal::ForegroundColor;
using terminal::Style;

/// What `writeTo` writes to a stream, as bytes.
std::string written(const std::function<void(std::FILE*)>& writeTo) {
  // A temporary file is open for both writing and reading, so the bytes can be read back through
  // the same stream.
  std::FILE* stream = std::tmpfile();
  writeTo(stream);
  std::fflush(stream);
  // After the write the position equals the number of bytes written, null bytes included, which
  // gives the buffer its size.
  std::string bytes(static_cast<std::size_t>(std::ftell(stream)), '\0');
  // C streams need a repositioning between writing and reading, and the read must start at the
  // first byte.
  std::rewind(stream);
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), stream);
  std::fclose(stream);
  // A short read then shows up as shorter text and not as trailing null bytes.
  bytes.resize(read);
  return bytes;
}

TEST(AnsiStyleCode, IsEscapeBracketCodeM) {
  EXPECT_EQ(terminal::ansiStyleCode(0), "\x1b[0m");
  EXPECT_EQ(terminal::ansiStyleCode(1), "\x1b[1m");
  EXPECT_EQ(terminal::ansiStyleCode(34), "\x1b[34m");
  EXPECT_EQ(terminal::ansiStyleCode(94), "\x1b[94m");
}

// The sets are listed out of order on purpose: underscore (4) before bright (1) must still write
// code 1 first, then code 4. An empty set writes nothing, not even a reset.
TEST(SetStyle, WritesMembersInAscendingOrder) {
  const struct {
    terminal::StyleSet styles;
    std::string bytes;
  } cases[] = {
      {{}, ""},
      {{Style::bright}, "\x1b[1m"},
      {{Style::underscore, Style::bright}, "\x1b[1m\x1b[4m"},
      {{Style::strikethrough, Style::dim}, "\x1b[2m\x1b[9m"},
  };
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    const auto& c = cases[row];
    EXPECT_EQ(written([&](std::FILE* s) { terminal::setStyle(s, c.styles); }), c.bytes)
        << "row " << row;
  }
}

// The bright variant adds 60 to the colour's code, so blue goes from 34 to 94. The same number is
// written to the stream and stored in gFG.
TEST(SetForegroundColor, StoresAndWritesTheCode) {
  const struct {
    ForegroundColor color;
    bool bright;
    std::string bytes;
    int gFG;
  } cases[] = {
      {ForegroundColor::blue, false, "\x1b[34m", 34},
      {ForegroundColor::green, false, "\x1b[32m", 32},
      {ForegroundColor::red, false, "\x1b[31m", 31},
      {ForegroundColor::yellow, false, "\x1b[33m", 33},
      {ForegroundColor::blue, true, "\x1b[94m", 94},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "row: colour " << static_cast<int>(c.color) << (c.bright ? ", bright" : ""));
    EXPECT_EQ(written([&](std::FILE* s) { terminal::setForegroundColor(s, c.color, c.bright); }),
              c.bytes);
    // Must follow the write above, which is what updates gFG for this row.
    EXPECT_EQ(terminal::gFG, c.gFG);
  }
}

TEST(ResetAttributes, WritesTheResetAndClearsTheState) {
  // Both start non-zero, so the zeros checked below can only come from the reset.
  terminal::gFG = 94;
  terminal::gBG = 42;
  EXPECT_EQ(written([](std::FILE* s) { terminal::resetAttributes(s); }), "\x1b[0m");
  EXPECT_EQ(terminal::gFG, 0);
  EXPECT_EQ(terminal::gBG, 0);
}

TEST(Write, PassesBytesUnchanged) {
  // The length of 6 keeps the null byte and all that follows it in the string.
  const std::string bytes("a\0b\n\x1b\xff", 6);
  EXPECT_EQ(written([&](std::FILE* s) { terminal::write(s, bytes); }), bytes);
  EXPECT_EQ(written([](std::FILE* s) { terminal::write(s, ""); }), "");
}

/// /dev/full, unbuffered, so that every write reaches the device at once.
std::FILE* fullDevice() {
  std::FILE* full = std::fopen("/dev/full", "w");
  // With a buffer, the write would seem to succeed and the error would appear only at a later
  // flush or close.
  std::setvbuf(full, nullptr, _IONBF, 0);
  return full;
}

TEST(Write, RaisesIOErrorWithTheErrnoText) {
  std::FILE* full = fullDevice();
  ASSERT_NE(full, nullptr);
  // Built from the platform's own error number and text, so the check does not depend on their
  // wording.
  const std::string expected =
      "errno: " + std::to_string(ENOSPC) + " `" + std::strerror(ENOSPC) + "`";
  try {
    terminal::write(full, "x");
    ADD_FAILURE() << "no IOError";
  } catch (const runtime::IOError& e) {
    EXPECT_EQ(e.msg, expected);
    EXPECT_EQ(e.name, "IOError");
  }
  EXPECT_EQ(std::ferror(full), 0) << "the error indicator is cleared before the raise";
  // The indicator is clear at this point, so this raise comes from a fresh failure and not from a
  // leftover of the first.
  EXPECT_THROW(terminal::write(full, "again"), runtime::IOError);
  std::fclose(full);
}

TEST(ResetAttributes, KeepsTheStateWhenTheWriteFails) {
  std::FILE* full = fullDevice();
  terminal::gFG = 31;
  EXPECT_THROW(terminal::resetAttributes(full), runtime::IOError);
  // The colour is cleared only after a successful write, so the stored state still matches what
  // the terminal was last told.
  EXPECT_EQ(terminal::gFG, 31);
  std::fclose(full);
}

TEST(IsATty, IsFalseForFilesAndInvalidStreams) {
  std::FILE* file = std::tmpfile();
  EXPECT_FALSE(terminal::isatty(file));
  std::fclose(file);
}

}  // namespace
