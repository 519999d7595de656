// The encoded values of the debug information's sections, read straight
// from their bytes: fixed-size little-endian numbers, LEB128 numbers and
// strings, and the forms that say how an entry's value is encoded. For the
// naming's readers of line tables and units; pure: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace runtime::detail::naming::encoded {

// The forms that the readers read.
enum : std::uint64_t {
  formAddr = 0x01,
  formBlock2 = 0x03,
  formBlock4 = 0x04,
  formData2 = 0x05,
  formData4 = 0x06,
  formData8 = 0x07,
  formString = 0x08,
  formBlock = 0x09,
  formBlock1 = 0x0a,
  formData1 = 0x0b,
  formFlag = 0x0c,
  formSdata = 0x0d,
  formStrp = 0x0e,
  formUdata = 0x0f,
  formRefAddr = 0x10,
  formRef1 = 0x11,
  formRef2 = 0x12,
  formRef4 = 0x13,
  formRef8 = 0x14,
  formRefUdata = 0x15,
  formIndirect = 0x16,
  formSecOffset = 0x17,
  formExprloc = 0x18,
  formFlagPresent = 0x19,
  formStrx = 0x1a,
  formAddrx = 0x1b,
  formRefSup4 = 0x1c,
  formStrpSup = 0x1d,
  formData16 = 0x1e,
  formLineStrp = 0x1f,
  formRefSig8 = 0x20,
  formImplicitConst = 0x21,
  formLoclistx = 0x22,
  formRnglistx = 0x23,
  formRefSup8 = 0x24,
  formStrx1 = 0x25,
  formStrx2 = 0x26,
  formStrx3 = 0x27,
  formStrx4 = 0x28,
  formAddrx1 = 0x29,
  formAddrx2 = 0x2a,
  formAddrx3 = 0x2b,
  formAddrx4 = 0x2c,
  formGnuRefAlt = 0x1f20,
  formGnuStrpAlt = 0x1f21,
};

/// Reads the encoded values of a section, little-endian; once it runs past
/// its end it stays failed and reads zeros. Inlined whatever the build's
/// optimisation: a trace's reading is a few tight loops over it.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] bool atEnd() const { return at_ >= bytes_.size(); }
  [[nodiscard]] std::size_t position() const { return at_; }

  [[gnu::always_inline]] std::uint64_t fixed(std::size_t size) {
    if (!has(size)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
      value = (value << 8) | std::to_integer<std::uint64_t>(bytes_[at_ + i]);
    }
    at_ += size;
    return value;
  }
  [[gnu::always_inline]] std::uint8_t byte() {
    if (!has(1)) return 0;
    return std::to_integer<std::uint8_t>(bytes_[at_++]);
  }

  [[gnu::always_inline]] std::uint64_t unsignedLeb() {
    const std::uint8_t first = byte();
    if ((first & 0x80) == 0) return first;
    return unsignedLebRest(first);
  }
  std::int64_t signedLeb() {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t part = 0;
    do {
      part = byte();
      if (shift < 64) value |= static_cast<std::uint64_t>(part & 0x7f) << shift;
      shift += 7;
    } while ((part & 0x80) != 0 && ok_);
    if (shift < 64 && (part & 0x40) != 0) value |= ~std::uint64_t{0} << shift;
    return static_cast<std::int64_t>(value);
  }

  /// A string ending in a zero byte.
  const char* text() {
    if (!has(1)) return "";
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + at_);
    const void* zero = std::memchr(start, 0, bytes_.size() - at_);
    if (zero == nullptr) {
      ok_ = false;
      return "";
    }
    at_ += static_cast<std::size_t>(static_cast<const char*>(zero) - start) + 1;
    return start;
  }

  [[gnu::always_inline]] void skip(std::uint64_t size) {
    if (has(size)) at_ += size;
  }

 private:
  [[gnu::always_inline]] bool has(std::uint64_t size) {
    ok_ = ok_ && size <= bytes_.size() - at_;
    return ok_;
  }

  std::uint64_t unsignedLebRest(std::uint8_t first) {
    std::uint64_t value = first & 0x7f;
    for (unsigned shift = 7;; shift += 7) {
      const std::uint8_t part = byte();
      if (shift < 64) value |= static_cast<std::uint64_t>(part & 0x7f) << shift;
      if ((part & 0x80) == 0 || !ok_) return value;
    }
  }

  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

/// The string at `offset` of a string section.
inline const char* stringAt(std::span<const std::byte> strings, std::uint64_t offset) {
  if (offset >= strings.size()) return nullptr;
  Reader reader(strings.subspan(offset));
  const char* text = reader.text();
  return reader.ok() ? text : nullptr;
}

}  // namespace runtime::detail::naming::encoded
