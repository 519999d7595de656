#include "runtime/internal/naming/tables.hpp"

#include <algorithm>
#include <cstring>

namespace runtime::detail::naming {

namespace {

// The encodings of the line program that are read here.
enum : std::uint8_t {
  // The first six are standard opcodes; `endSequence` and `setAddress` are extended ones, which
  // follow a zero opcode and a length. That is why `copy` and `endSequence` can both be 1: `rowAt`
  // tests them in different places.
  copy = 1,
  advancePc = 2,
  advanceLine = 3,
  setFile = 4,
  constAddPc = 8,
  fixedAdvancePc = 9,
  endSequence = 1,
  setAddress = 2,
};
enum : std::uint64_t {
  formBlock = 0x09,
  formData1 = 0x0b,
  formData2 = 0x05,
  formData4 = 0x06,
  formData8 = 0x07,
  formData16 = 0x1e,
  formLineStrp = 0x1f,
  formString = 0x08,
  formStrp = 0x0e,
  formUdata = 0x0f,
  // These two name what a column of a version 5 table holds; the values above say how it is
  // encoded.
  contentPath = 1,
  contentDirectory = 2,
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
    // The search is bounded by the section, so an unterminated string fails instead of running on.
    // The result points into the section's bytes and is valid only as long as they are.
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
const char* stringAt(std::span<const std::byte> strings, std::uint64_t offset) {
  if (offset >= strings.size()) return nullptr;
  Reader reader(strings.subspan(offset));
  const char* text = reader.text();
  return reader.ok() ? text : nullptr;
}

/// One entry's value of a version 5 table of folders or files: its string
/// where it is one, else its number. False for a form not read here.
bool readForm(Reader& reader, std::uint64_t form, bool wide, const LineSections& sections,
              const char*& string, std::uint64_t& number) {
  switch (form) {
    case formString:
      string = reader.text();
      return true;
    case formLineStrp:
      string = stringAt(sections.lineStrings, reader.fixed(wide ? 8 : 4));
      return true;
    case formStrp:
      string = stringAt(sections.strings, reader.fixed(wide ? 8 : 4));
      return true;
    case formUdata:
      number = reader.unsignedLeb();
      return true;
    case formData1:
      number = reader.fixed(1);
      return true;
    case formData2:
      number = reader.fixed(2);
      return true;
    case formData4:
      number = reader.fixed(4);
      return true;
    case formData8:
      number = reader.fixed(8);
      return true;
    case formData16:
      reader.skip(16);
      return true;
    case formBlock:
      reader.skip(reader.unsignedLeb());
      return true;
    default:
      return false;
  }
}

/// A folder or file entry of a version 5 table: its path and folder.
struct Entry {
  const char* path = nullptr;
  std::uint64_t folder = 0;
};

/// Reads a version 5 table of folders or files; false when unreadable.
bool readEntries(Reader& reader, bool wide, const LineSections& sections,
                 std::vector<Entry>& entries) {
  // The table starts with its columns, each a pair of content and form; every entry then holds one
  // value per column, in that order. Columns of other contents are still read, to get past them.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> formats(reader.byte());
  for (auto& [content, form] : formats) {
    content = reader.unsignedLeb();
    form = reader.unsignedLeb();
  }
  const std::uint64_t count = reader.unsignedLeb();
  // `count` comes from the data and may be far too large, so the loop also ends when the bytes run
  // out.
  for (std::uint64_t i = 0; i < count && reader.ok(); ++i) {
    Entry entry;
    for (const auto& [content, form] : formats) {
      const char* string = nullptr;
      std::uint64_t number = 0;
      if (!readForm(reader, form, wide, sections, string, number)) return false;
      if (content == contentPath) entry.path = string;
      if (content == contentDirectory) entry.folder = number;
    }
    // Catches a path in a form that gives no string and a string offset out of range. It also
    // stops a table without columns at its first entry; such entries take no bytes, so `ok()`
    // would never end the loop.
    if (entry.path == nullptr) return false;
    entries.push_back(entry);
  }
  return reader.ok();
}

/// Reads the folders and files of a table before version 5, where folder 0
/// is the unit's compilation folder and file 0 is none.
bool readOldEntries(Reader& reader, std::string_view compilationFolder, std::vector<Entry>& folders,
                    std::vector<Entry>& files) {
  // Only the pointer is kept, and the path is later appended as a C string, so the characters of
  // `compilationFolder` must end in a zero byte and outlive this parse.
  folders.push_back({compilationFolder.empty() ? nullptr : compilationFolder.data(), 0});
  while (reader.ok()) {
    const char* path = reader.text();
    // An empty string ends the list. A failed read also returns one, so the final `ok()` is what
    // tells the two apart.
    if (*path == '\0') break;
    folders.push_back({path, 0});
  }
  files.push_back({"???", folders.size()});
  while (reader.ok()) {
    const char* path = reader.text();
    if (*path == '\0') break;
    const std::uint64_t folder = reader.unsignedLeb();
    reader.unsignedLeb();  // modification time
    reader.unsignedLeb();  // length
    files.push_back({path, folder});
  }
  return reader.ok();
}

}  // namespace

namespace {

// The encodings of the unit entries that the scan reads.
enum : std::uint64_t {
  tagCompileUnit = 0x11,
  tagInlinedSubroutine = 0x1d,
  tagLexicalBlock = 0x0b,
  tagNamespace = 0x39,
  tagSubprogram = 0x2e,
  tagTryBlock = 0x32,
  tagCatchBlock = 0x25,
  attributeSibling = 0x01,
  attributeLowPc = 0x11,
  attributeHighPc = 0x12,
  attributeRanges = 0x55,
  attributeCallFile = 0x58,
  attributeCallLine = 0x59,
  formAddr = 0x01,
  formRef1 = 0x11,
  formRef2 = 0x12,
  formRef4 = 0x13,
  formRef8 = 0x14,
  formRefUdata = 0x15,
  formRefAddr = 0x10,
  formFlag = 0x0c,
  formFlagPresent = 0x19,
  formSdata = 0x0d,
  formSecOffset = 0x17,
  formExprloc = 0x18,
  formBlock1 = 0x0a,
  formBlock2 = 0x03,
  formBlock4 = 0x04,
  formIndirect = 0x16,
  formImplicitConst = 0x21,
  formRefSig8 = 0x20,
  formStrx = 0x1a,
  formAddrx = 0x1b,
  formRefSup4 = 0x1c,
  formStrpSup = 0x1d,
  formStrx1 = 0x25,
  formStrx2 = 0x26,
  formStrx3 = 0x27,
  formStrx4 = 0x28,
  formAddrx1 = 0x29,
  formAddrx2 = 0x2a,
  formAddrx3 = 0x2b,
  formAddrx4 = 0x2c,
  formLoclistx = 0x22,
  formRnglistx = 0x23,
  formRefSup8 = 0x24,
  formGnuRefAlt = 0x1f20,
  formGnuStrpAlt = 0x1f21,
};

// The widths that values in a unit depend on. `scopesAt` fills it from the unit's header before
// any abbreviation or entry is read.
struct UnitShape {
  std::uint8_t addressSize = 8;
  std::uint8_t offsetSize = 4;
  std::uint16_t version = 5;
};

/// The size of a value of `form` that does not say its size itself; -1 for
/// one that does (or is not known).
int fixedSize(std::uint64_t form, const UnitShape& shape) {
  switch (form) {
    case formFlagPresent:
    // The value stands in the abbreviation, so the entry itself spends no bytes on it;
    // `formFlagPresent` says all by being there.
    case formImplicitConst:
      return 0;
    case formData1:
    case formRef1:
    case formFlag:
    case formStrx1:
    case formAddrx1:
      return 1;
    case formData2:
    case formRef2:
    case formStrx2:
    case formAddrx2:
      return 2;
    case formStrx3:
    case formAddrx3:
      return 3;
    case formData4:
    case formRef4:
    case formStrx4:
    case formAddrx4:
    case formRefSup4:
      return 4;
    case formData8:
    case formRef8:
    case formRefSig8:
    case formRefSup8:
      return 8;
    case formData16:
      return 16;
    case formAddr:
      return shape.addressSize;
    case formRefAddr:
      // Version 2 gives such a reference the size of an address, later versions that of a section
      // offset. The wrong choice would put each later value of the entry out of step.
      return shape.version <= 2 ? shape.addressSize : shape.offsetSize;
    case formStrp:
    case formLineStrp:
    case formSecOffset:
    case formStrpSup:
    case formGnuRefAlt:
    case formGnuStrpAlt:
      return shape.offsetSize;
    default:
      return -1;
  }
}

/// Reads past a value of `form`; false for a form not known here.
bool skipValue(Reader& reader, std::uint64_t form, const UnitShape& shape) {
  if (const int size = fixedSize(form, shape); size >= 0) {
    reader.skip(static_cast<std::uint64_t>(size));
    return true;
  }
  switch (form) {
    case formUdata:
    case formRefUdata:
    case formStrx:
    case formAddrx:
    case formLoclistx:
    case formRnglistx:
      reader.unsignedLeb();
      return true;
    case formSdata:
      reader.signedLeb();
      return true;
    case formString:
      reader.text();
      return true;
    case formBlock1:
      reader.skip(reader.fixed(1));
      return true;
    case formBlock2:
      reader.skip(reader.fixed(2));
      return true;
    case formBlock4:
      reader.skip(reader.fixed(4));
      return true;
    case formBlock:
    case formExprloc:
      reader.skip(reader.unsignedLeb());
      return true;
    case formIndirect:
      // The real form stands in the entry just before the value. As it can differ from entry to
      // entry, `fixedSize` gives -1 for `formIndirect`, and entries that use it are never skipped
      // in one step.
      return skipValue(reader, reader.unsignedLeb(), shape);
    default:
      return false;
  }
}

/// A value of `form` read as a number, for the forms of code addresses and
/// references that the scan reads; false for another form.
bool readNumber(Reader& reader, std::uint64_t form, const UnitShape& shape, std::uint64_t& value) {
  switch (form) {
    case formAddr:
      value = reader.fixed(shape.addressSize);
      return true;
    case formData1:
    case formRef1:
      value = reader.fixed(1);
      return true;
    case formData2:
    case formRef2:
      value = reader.fixed(2);
      return true;
    case formData4:
    case formRef4:
      value = reader.fixed(4);
      return true;
    case formData8:
    case formRef8:
      value = reader.fixed(8);
      return true;
    case formUdata:
    case formRefUdata:
      value = reader.unsignedLeb();
      return true;
    default:
      return false;
  }
}

/// An attribute's name and form, and the size of its value where the form
/// fixes it (else -1).
struct Attribute {
  std::uint64_t name;
  std::uint64_t form;
  int size;
  std::int64_t constant;  ///< the value of an implicit constant
  bool wanted;            ///< one of the values the scan reads of a scope
};

bool isScope(std::uint64_t tag) {
  return tag == tagSubprogram || tag == tagInlinedSubroutine || tag == tagLexicalBlock ||
         tag == tagTryBlock || tag == tagCatchBlock;
}

/// One abbreviation: an entry's tag, whether it has children, its
/// attributes (a part of the table's list of them).
struct Abbreviation {
  std::uint64_t tag = 0;
  bool children = false;
  bool scope = false;  ///< a routine or block, which may hold the address
  std::span<const Attribute> attributes;
  /// Whether the scan reads any of its values: code addresses, a sibling.
  bool read = false;
  /// The size of its values where every one has a fixed size; else -1.
  int size = -1;
  /// Where its sibling's offset stands from the entry's values, where only
  /// values of fixed size come before it; else -1. Most entries the scan
  /// passes over are read no further.
  int siblingAt = -1;
  std::uint64_t siblingForm = 0;
};

/// A unit's abbreviations, by their codes.
class Abbreviations {
 public:
  /// Empty when unreadable.
  Abbreviations(std::span<const std::byte> bytes, std::uint64_t offset, const UnitShape& shape) {
    if (offset >= bytes.size()) return;
    Reader reader(bytes.subspan(offset));
    std::vector<std::pair<std::uint64_t, std::size_t>> starts;  // code, first attribute
    // What a unit of a large program has, to grow them seldom.
    table_.reserve(512);
    attributes_.reserve(4096);
    starts.reserve(512);
    for (;;) {
      const std::uint64_t code = reader.unsignedLeb();
      if (code == 0 || !reader.ok()) break;
      if (code > (std::uint64_t{1} << 20)) return;
      if (code >= table_.size()) table_.resize(code + 1);
      Abbreviation& entry = table_[code];
      entry.tag = reader.unsignedLeb();
      entry.children = reader.byte() != 0;
      starts.emplace_back(code, attributes_.size());
      for (;;) {
        const std::uint64_t name = reader.unsignedLeb();
        const std::uint64_t form = reader.unsignedLeb();
        if ((name == 0 && form == 0) || !reader.ok()) break;
        const std::int64_t constant = form == formImplicitConst ? reader.signedLeb() : 0;
        const bool wanted = name == attributeLowPc || name == attributeHighPc ||
                            name == attributeSibling || name == attributeCallFile ||
                            name == attributeCallLine;
        attributes_.push_back({name, form, fixedSize(form, shape), constant, wanted});
      }
    }
    if (!reader.ok()) {
      table_.clear();
      return;
    }
    // The lists are taken once the table no longer grows.
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1].second : attributes_.size();
      Abbreviation& entry = table_[starts[i].first];
      entry.attributes = std::span(attributes_).subspan(starts[i].second, end - starts[i].second);
      entry.scope = isScope(entry.tag);
      describe(entry);
    }
  }

  [[nodiscard]] bool empty() const { return table_.empty(); }

  /// The abbreviation `code`; null when there is none.
  [[nodiscard]] const Abbreviation* find(std::uint64_t code) const {
    return code < table_.size() && table_[code].tag != 0 ? &table_[code] : nullptr;
  }

 private:
  static void describe(Abbreviation& entry) {
    entry.size = 0;
    for (const Attribute& attribute : entry.attributes) {
      entry.read = entry.read || attribute.name == attributeLowPc ||
                   attribute.name == attributeRanges || attribute.name == attributeSibling;
      if (attribute.name == attributeSibling && entry.siblingAt < 0 && entry.size >= 0 &&
          attribute.size > 0) {
        entry.siblingAt = entry.size;
        entry.siblingForm = attribute.form;
      }
      entry.size = attribute.size < 0 || entry.size < 0 ? -1 : entry.size + attribute.size;
    }
  }

  std::vector<Abbreviation> table_;
  std::vector<Attribute> attributes_;
};

/// What the scan reads of one entry's attributes.
struct EntryFacts {
  bool hasCode = false;   ///< it has code addresses
  bool readable = false;  ///< its code is one range whose ends were read
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::uint64_t sibling = 0;  ///< its next sibling's offset in the unit; 0 when unknown
  std::uint64_t callFile = 0;
  std::uint64_t callLine = 0;
  bool callUnread = false;  ///< it gives its call in a form not read here
};

bool readEntry(Reader& reader, const Abbreviation& abbreviation, const UnitShape& shape,
               EntryFacts& facts) {
  bool lowRead = false;
  bool highRead = false;
  bool highIsOffset = false;
  for (const auto& [name, form, size, constant, wanted] : abbreviation.attributes) {
    std::uint64_t value = 0;
    const bool call = name == attributeCallFile || name == attributeCallLine;
    bool read = false;
    if (wanted && form == formImplicitConst) {
      value = static_cast<std::uint64_t>(constant);
      read = true;
    } else if (wanted) {
      read = readNumber(reader, form, shape, value);
    }
    if (!read) {
      facts.callUnread = facts.callUnread || call;
      if (size >= 0) {
        reader.skip(static_cast<std::uint64_t>(size));
      } else if (!skipValue(reader, form, shape)) {
        return false;
      }
      facts.hasCode = facts.hasCode || name == attributeLowPc || name == attributeRanges;
      continue;
    }
    switch (name) {
      case attributeLowPc:
        lowRead = form == formAddr;
        facts.low = value;
        facts.hasCode = true;
        break;
      case attributeHighPc:
        highRead = true;
        highIsOffset = form != formAddr;
        facts.high = value;
        break;
      case attributeCallFile:
        facts.callFile = value;
        break;
      case attributeCallLine:
        facts.callLine = value;
        break;
      default:
        facts.sibling = value;
    }
  }
  if (highIsOffset) facts.high += facts.low;
  facts.readable = lowRead && highRead;
  return reader.ok();
}

/// Reads past an entry's values.
bool skipEntry(Reader& reader, const Abbreviation& abbreviation, const UnitShape& shape) {
  for (const Attribute& attribute : abbreviation.attributes) {
    if (attribute.size >= 0) {
      reader.skip(static_cast<std::uint64_t>(attribute.size));
    } else if (!skipValue(reader, attribute.form, shape)) {
      return false;
    }
  }
  return reader.ok();
}

/// The offset in the unit of the next sibling of an entry that the scan
/// passes over, read straight from its values (`reader` stands at them);
/// 0 where that cannot be done.
std::uint64_t siblingOf(const Reader& reader, const Abbreviation& abbreviation,
                        const UnitShape& shape) {
  if (abbreviation.siblingAt < 0) return 0;
  Reader peek = reader;
  peek.skip(static_cast<std::uint64_t>(abbreviation.siblingAt));
  std::uint64_t sibling = 0;
  if (!readNumber(peek, abbreviation.siblingForm, shape, sibling) || !peek.ok()) return 0;
  // Past the entry's values read so far: a scan only moves forward.
  return sibling > peek.position() ? sibling : 0;
}

/// Reads past the children of an entry that the scan does not enter, to
/// the end of their list (`reader` stands at the first); false where that
/// cannot be done. The scan's inner loop where the compiler gives no
/// sibling's offset (Clang): it reads each entry's code alone.
bool skipChildren(Reader& reader, const Abbreviations& table, const UnitShape& shape,
                  std::size_t size) {
  for (std::size_t depth = 1; depth > 0;) {
    if (!reader.ok() || reader.atEnd()) return false;
    const std::uint64_t code = reader.unsignedLeb();
    if (code == 0) {
      --depth;
      continue;
    }
    const Abbreviation* found = table.find(code);
    if (found == nullptr) return false;
    if (found->children) {
      if (found->siblingAt >= 0) {
        if (const std::uint64_t sibling = siblingOf(reader, *found, shape);
            sibling != 0 && sibling <= size) {
          reader.skip(sibling - reader.position());
          continue;
        }
      }
      ++depth;
    }
    if (found->size >= 0) {
      reader.skip(static_cast<std::uint64_t>(found->size));
    } else if (!skipEntry(reader, *found, shape)) {
      return false;
    }
  }
  return reader.ok();
}

}  // namespace

namespace {

/// A unit's header: its shape, where its abbreviations are, where its
/// entries start (from the unit's start) and its size, its length included.
struct UnitHeader {
  UnitShape shape;
  std::uint64_t abbreviations = 0;
  std::size_t entries = 0;
  std::size_t size = 0;
};

/// The header of the unit at `unit`; none when it is malformed or of a
/// kind not read here.
std::optional<UnitHeader> readHeader(std::span<const std::byte> units, std::uint64_t unit) {
  if (unit >= units.size()) return std::nullopt;
  Reader header(units.subspan(unit));
  UnitHeader read;
  std::uint64_t length = header.fixed(4);
  if (length == 0xffffffff) {
    read.shape.offsetSize = 8;
    length = header.fixed(8);
  }
  const std::size_t start = header.position();
  if (!header.ok() || length > units.size() - unit - start) return std::nullopt;
  read.size = start + length;
  read.shape.version = static_cast<std::uint16_t>(header.fixed(2));
  if (read.shape.version >= 5) {
    const std::uint8_t type = header.byte();
    if (type != 1 && type != 3) return std::nullopt;  // a compilation or partial unit
    read.shape.addressSize = header.byte();
    read.abbreviations = header.fixed(read.shape.offsetSize);
  } else if (read.shape.version >= 2) {
    read.abbreviations = header.fixed(read.shape.offsetSize);
    read.shape.addressSize = header.byte();
  } else {
    return std::nullopt;
  }
  if (!header.ok() || (read.shape.addressSize != 4 && read.shape.addressSize != 8)) {
    return std::nullopt;
  }
  read.entries = header.position();
  return read;
}

/// The attributes of abbreviation `code`, and whether it is of a unit:
/// read as far as that code only.
bool unitAbbreviation(std::span<const std::byte> bytes, std::uint64_t offset, std::uint64_t code,
                      std::vector<std::pair<std::uint64_t, std::uint64_t>>& attributes) {
  if (offset >= bytes.size()) return false;
  Reader reader(bytes.subspan(offset));
  for (;;) {
    const std::uint64_t found = reader.unsignedLeb();
    if (found == 0 || !reader.ok()) return false;
    const std::uint64_t tag = reader.unsignedLeb();
    reader.byte();  // children
    for (;;) {
      const std::uint64_t name = reader.unsignedLeb();
      const std::uint64_t form = reader.unsignedLeb();
      if ((name == 0 && form == 0) || !reader.ok()) break;
      if (form == formImplicitConst) reader.signedLeb();
      if (found == code) attributes.emplace_back(name, form);
    }
    if (!reader.ok()) return false;
    if (found == code) return tag == tagCompileUnit;
  }
}

/// A string value of `form`: null for a form not read here.
const char* readString(Reader& reader, std::uint64_t form, const UnitShape& shape,
                       const UnitStrings& strings) {
  switch (form) {
    case formString:
      return reader.text();
    case formStrp:
      return stringAt(strings.strings, reader.fixed(shape.offsetSize));
    case formLineStrp:
      return stringAt(strings.lineStrings, reader.fixed(shape.offsetSize));
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<UnitLineFacts> unitLineFacts(const EntrySections& sections,
                                           const UnitStrings& strings, std::uint64_t unit) {
  const std::optional<UnitHeader> header = readHeader(sections.units, unit);
  if (!header) return std::nullopt;
  Reader reader(sections.units.subspan(unit, header->size));
  reader.skip(header->entries);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> attributes;
  if (!unitAbbreviation(sections.abbreviations, header->abbreviations, reader.unsignedLeb(),
                        attributes)) {
    return std::nullopt;
  }
  constexpr std::uint64_t attributeStatementList = 0x10;
  constexpr std::uint64_t attributeCompilationFolder = 0x1b;
  UnitLineFacts facts;
  bool listed = false;
  for (const auto& [name, form] : attributes) {
    if (name == attributeStatementList && (form == formSecOffset || form == formData4)) {
      facts.lines = reader.fixed(form == formData4 ? 4 : header->shape.offsetSize);
      listed = true;
    } else if (name == attributeCompilationFolder) {
      facts.folder = readString(reader, form, header->shape, strings);
      if (facts.folder == nullptr) return std::nullopt;  // an indexed string: the library's
    } else if (!skipValue(reader, form, header->shape)) {
      return std::nullopt;
    }
  }
  if (!reader.ok() || !listed) return std::nullopt;
  return facts;
}

std::optional<std::vector<Scope>> scopesAt(const EntrySections& sections, std::uint64_t unit,
                                           std::uint64_t address, const HoldsAddress& holds,
                                           bool everywhere) {
  const std::optional<UnitHeader> header = readHeader(sections.units, unit);
  if (!header) return std::nullopt;
  const UnitShape& shape = header->shape;
  const Abbreviations table(sections.abbreviations, header->abbreviations, shape);
  if (table.empty()) return std::nullopt;

  // One pass over the entries in their order, as a walk of the tree that
  // enters namespaces and the one scope at each level that holds the
  // address, and is done when that scope's children end.
  const std::span<const std::byte> bytes = sections.units.subspan(unit, header->size);
  Reader reader(bytes);
  reader.skip(header->entries);
  // The lists of children open, each searched (those passed over are
  // skipped whole), and the level of the last scope entered's children.
  std::size_t levels = 0;
  std::vector<Scope> path;
  std::size_t pathLevel = 0;
  while (reader.ok() && !reader.atEnd()) {
    const std::uint64_t offset = unit + reader.position();
    const std::uint64_t code = reader.unsignedLeb();
    if (code == 0) {
      if (levels == 0) return std::nullopt;
      if (levels == pathLevel) return path;
      if (--levels == 0) return path;
      continue;
    }
    const Abbreviation* found = table.find(code);
    if (found == nullptr) return std::nullopt;
    const Abbreviation& abbreviation = *found;
    const bool searched = levels > 0;
    const bool enters = searched && (everywhere || abbreviation.tag == tagNamespace);
    if (!abbreviation.scope && abbreviation.children && !enters && searched) {
      // Passed over with its children, where its sibling says how far.
      const std::uint64_t sibling = siblingOf(reader, abbreviation, shape);
      if (sibling != 0 && sibling <= bytes.size()) {
        reader.skip(sibling - reader.position());
        continue;
      }
    }
    EntryFacts facts;
    if (!abbreviation.read && abbreviation.size >= 0) {
      reader.skip(static_cast<std::uint64_t>(abbreviation.size));
    } else if (!abbreviation.scope && (!abbreviation.children || enters)) {
      // Nothing of it is read: neither its code nor its sibling is needed.
      if (!skipEntry(reader, abbreviation, shape)) return std::nullopt;
    } else if (!readEntry(reader, abbreviation, shape, facts)) {
      return std::nullopt;
    }
    if (abbreviation.tag == tagCompileUnit && !searched) {
      if (!abbreviation.children) return path;
      levels = 1;
      continue;
    }
    if (!searched) return std::nullopt;
    if (abbreviation.scope && facts.hasCode &&
        (facts.readable ? facts.low <= address && address < facts.high : holds(offset))) {
      path.push_back({offset, abbreviation.tag, facts.callFile, facts.callLine, facts.callUnread});
      if (!abbreviation.children) return path;
      pathLevel = ++levels;
      continue;
    }
    if (!abbreviation.children) continue;
    if (enters) {
      ++levels;
    } else if (facts.sibling > reader.position() && facts.sibling <= bytes.size()) {
      reader.skip(facts.sibling - reader.position());  // past its children
    } else if (!skipChildren(reader, table, shape, bytes.size())) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::span<const std::byte> unitBytes(std::span<const std::byte> section, std::uint64_t offset) {
  if (offset >= section.size()) return {};
  Reader reader(section.subspan(offset));
  std::uint64_t length = reader.fixed(4);
  if (length == 0xffffffff) length = reader.fixed(8);
  if (!reader.ok() || length > section.size() - offset - reader.position()) return {};
  return section.subspan(offset, reader.position() + length);
}

// Goes set by set. A length that doesn't fit ends the reading but keeps the entries found so far,
// while a set with another address size or with segments is passed over whole.
std::vector<UnitAddresses> readUnitIndex(std::span<const std::byte> index) {
  std::vector<UnitAddresses> entries;
  for (std::size_t set = 0; set < index.size();) {
    Reader reader(index.subspan(set));
    std::uint64_t length = reader.fixed(4);
    const bool wide = length == 0xffffffff;
    if (wide) length = reader.fixed(8);
    // Counted from the start of the set, as `reader.position()` is. It includes the length field,
    // so `set` moves forward even for an empty set.
    const std::size_t end = reader.position() + length;
    if (!reader.ok() || length > index.size() - set - reader.position()) break;
    reader.fixed(2);  // version
    const std::uint64_t unit = reader.fixed(wide ? 8 : 4);
    const std::uint8_t size = reader.byte();
    const std::uint8_t segment = reader.byte();
    if (reader.ok() && (size == 4 || size == 8) && segment == 0) {
      // The pairs start at a multiple of their size from the set's start.
      const std::size_t pair = std::size_t{2} * size;
      // With 8-byte addresses a pair takes 16 bytes, and the narrow header ends at 4 + 2 + 4 + 1 +
      // 1 = 12, so 4 bytes are skipped. The outer remainder makes the skip 0, not 16, when the
      // position already fits.
      reader.skip((pair - reader.position() % pair) % pair);
      while (reader.ok() && reader.position() + pair <= end) {
        const std::uint64_t low = reader.fixed(size);
        const std::uint64_t count = reader.fixed(size);
        if (low == 0 && count == 0) break;
        if (reader.ok()) entries.push_back({low, low + count, unit});
      }
    }
    set += end;
  }
  // Sets can stand in any order of address. Ranges are neither merged nor checked for overlap, and
  // those with the same `low` come out in no fixed order.
  std::sort(entries.begin(), entries.end(),
            [](const UnitAddresses& a, const UnitAddresses& b) { return a.low < b.low; });
  return entries;
}

std::optional<LineTable> LineTable::read(const LineSections& sections, std::uint64_t offset,
                                         std::string_view compilationFolder) {
  if (offset >= sections.lines.size()) return std::nullopt;
  Reader reader(sections.lines.subspan(offset));
  std::uint64_t length = reader.fixed(4);
  const bool wide = length == 0xffffffff;
  if (wide) length = reader.fixed(8);
  if (length > sections.lines.size() - offset - reader.position()) return std::nullopt;
  const std::span<const std::byte> unit =
      sections.lines.subspan(offset + reader.position(), length);
  reader = Reader(unit);
  const auto version = reader.fixed(2);
  if (version < 2 || version > 5) return std::nullopt;
  if (version >= 5 && (reader.byte() != 8 || reader.byte() != 0)) return std::nullopt;
  const std::uint64_t headerLength = reader.fixed(wide ? 8 : 4);
  const std::size_t programStart = reader.position() + headerLength;

  LineTable table;
  Program& program = table.program_;
  program.minimumLength = reader.byte();
  // Several operations an instruction (VLIW machines) are not read here.
  if (version >= 4 && reader.byte() != 1) return std::nullopt;
  program.defaultIsStatement = reader.byte() != 0;
  program.lineBase = static_cast<std::int8_t>(reader.byte());
  program.lineRange = reader.byte();
  program.opcodeBase = reader.byte();
  if (program.lineRange == 0 || program.opcodeBase == 0) return std::nullopt;
  program.operandCounts.resize(program.opcodeBase - 1U);
  for (std::uint8_t& count : program.operandCounts) count = reader.byte();

  std::vector<Entry> folders;
  std::vector<Entry> files;
  const bool read = version >= 5 ? readEntries(reader, wide, sections, folders) &&
                                       readEntries(reader, wide, sections, files)
                                 : readOldEntries(reader, compilationFolder, folders, files);
  if (!read || programStart > unit.size()) return std::nullopt;
  program.code = unit.subspan(programStart);
  for (const Entry& entry : files) {
    const bool inFolder = entry.path[0] != '/' && entry.folder < folders.size();
    table.names_.push_back({entry.path, inFolder ? folders[entry.folder].path : nullptr});
  }
  table.paths_.resize(table.names_.size());
  return table;
}

const char* LineTable::file(std::uint64_t index) const {
  if (index >= names_.size()) return nullptr;
  std::string& path = paths_[index];
  if (path.empty()) {
    if (names_[index].folder != nullptr) path.append(names_[index].folder).append("/");
    path.append(names_[index].path);
  }
  return path.c_str();
}

namespace {

/// The state of a line program between its rows.
struct LineState {
  std::uint64_t address = 0;
  std::uint64_t file = 1;
  std::int64_t line = 1;
  bool end = false;
};

}  // namespace

template <class OnRow>
bool LineTable::run(std::span<const std::byte> code, OnRow&& onRow) const {
  const Program& program = program_;
  Reader reader(code);
  LineState state;
  while (!reader.atEnd() && reader.ok()) {
    const std::uint8_t opcode = reader.byte();
    if (opcode >= program.opcodeBase) {
      const unsigned adjusted = opcode - program.opcodeBase;
      state.address += std::uint64_t{program.minimumLength} * (adjusted / program.lineRange);
      state.line += program.lineBase + static_cast<int>(adjusted % program.lineRange);
      if (!onRow(state, reader.position())) return true;
      continue;
    }
    switch (opcode) {
      case 0: {
        const std::uint64_t length = reader.unsignedLeb();
        if (length == 0) break;
        const std::size_t next = reader.position() + length;
        const std::uint8_t extended = reader.byte();
        if (extended == endSequence) {
          state.end = true;
          reader.skip(next - reader.position());
          if (!onRow(state, reader.position())) return true;
          state = LineState{};
          continue;
        }
        if (extended == setAddress) {
          if (length - 1 != 8 && length - 1 != 4) return false;
          state.address = reader.fixed(length - 1);
        } else if (extended == 3) {
          return false;  // a file defined in the program (before version 5)
        }
        reader.skip(next - reader.position());
        break;
      }
      case copy:
        if (!onRow(state, reader.position())) return true;
        break;
      case advancePc:
        state.address += program.minimumLength * reader.unsignedLeb();
        break;
      case advanceLine:
        state.line += reader.signedLeb();
        break;
      case setFile:
        state.file = reader.unsignedLeb();
        break;
      case constAddPc:
        state.address += std::uint64_t{program.minimumLength} *
                         ((255U - program.opcodeBase) / program.lineRange);
        break;
      case fixedAdvancePc:
        state.address += reader.fixed(2);
        break;
      default:
        for (std::uint8_t i = 0; i < program.operandCounts[opcode - 1U]; ++i) reader.unsignedLeb();
    }
  }
  return reader.ok();
}

namespace {

/// The row that a look-up keeps: the last one at the highest address at or
/// below the one looked for, but no sequence's end (past its code).
struct BestRow {
  LineState row;
  bool found = false;

  void see(const LineState& state, std::uint64_t address) {
    if (!state.end && state.address <= address && (!found || state.address >= row.address)) {
      row = state;
      found = true;
    }
  }
};

}  // namespace

bool LineTable::indexSequences(std::uint64_t address, std::optional<LineRow>& row) const {
  const std::size_t start = indexedTo_;
  Sequence current{0, 0, start, 0};
  BestRow best;
  bool open = false;
  bool found = false;
  // Inlined, as each row calls it.
  const bool read = run(
      program_.code.subspan(start), [&](const LineState& state, std::size_t at)
                                        __attribute__((always_inline)) {
                                          if (!open) current.low = state.address;
                                          open = true;
                                          if (!state.end) {
                                            best.see(state, address);
                                            return true;
                                          }
                                          current.end = state.address;
                                          current.finish = start + at;
                                          indexedTo_ = current.finish;
                                          // One that holds no code holds no address either.
                                          if (current.low < current.end)
                                            sequences_.push_back(current);
                                          found = current.low <= address && address < current.end;
                                          if (found && best.found)
                                            row = LineRow{best.row.file, best.row.line};
                                          current = Sequence{0, 0, current.finish, 0};
                                          best = BestRow{};
                                          open = false;
                                          return !found;
                                        });
  // A sequence cut short by the program's end holds no address: its end is
  // not known.
  if (read && !found) indexedTo_ = program_.code.size();
  return read;
}

bool LineTable::rowAt(std::uint64_t address, std::optional<LineRow>& row) const {
  row.reset();
  // The first sequence of the program that holds it: among those found so
  // far, else found now, reading on from where the last look-up stopped.
  const auto holding = std::find_if(
      sequences_.begin(), sequences_.end(),
      [&](const Sequence& sequence) { return sequence.low <= address && address < sequence.end; });
  if (holding == sequences_.end()) {
    return indexedTo_ >= program_.code.size() || indexSequences(address, row);
  }
  BestRow best;
  const auto see = [&](const LineState& state, std::size_t /*at*/) __attribute__((always_inline)) {
    best.see(state, address);
    return true;
  };
  if (!run(program_.code.subspan(holding->begin, holding->finish - holding->begin), see)) {
    return false;
  }
  if (best.found) row = LineRow{best.row.file, best.row.line};
  return true;
}

}  // namespace runtime::detail::naming
