#include "runtime/internal/naming/unit_entries.hpp"

#include <algorithm>

#include "runtime/internal/naming/encoded_reader.hpp"

namespace runtime::detail::naming {

using namespace encoded;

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
};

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

std::vector<UnitAddresses> readUnitIndex(std::span<const std::byte> index) {
  std::vector<UnitAddresses> entries;
  for (std::size_t set = 0; set < index.size();) {
    Reader reader(index.subspan(set));
    std::uint64_t length = reader.fixed(4);
    const bool wide = length == 0xffffffff;
    if (wide) length = reader.fixed(8);
    const std::size_t end = reader.position() + length;
    if (!reader.ok() || length > index.size() - set - reader.position()) break;
    reader.fixed(2);  // version
    const std::uint64_t unit = reader.fixed(wide ? 8 : 4);
    const std::uint8_t size = reader.byte();
    const std::uint8_t segment = reader.byte();
    if (reader.ok() && (size == 4 || size == 8) && segment == 0) {
      // The pairs start at a multiple of their size from the set's start.
      const std::size_t pair = std::size_t{2} * size;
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
  std::sort(entries.begin(), entries.end(),
            [](const UnitAddresses& a, const UnitAddresses& b) { return a.low < b.low; });
  return entries;
}

}  // namespace runtime::detail::naming
