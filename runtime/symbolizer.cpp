#include "runtime/symbolizer.hpp"

#if defined(OPTIONS_FRAME_CHAIN)

#include <backtrace.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/fixed_text.hpp"
#include "runtime/frames.hpp"
#include "runtime/names.hpp"

// The C++ runtime's demangler that writes through a callback instead of
// allocating (linked from libsupc++); 0 on success. `abi::__cxa_demangle`
// allocates.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C++ runtime's name
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*output)(const char*, std::size_t, void*),
                                             void* opaque);

namespace runtime::detail {

namespace {

backtrace_state* symbols = nullptr;
// Set while ordinary code is inside libbacktrace, whose state a signal
// handler must then leave alone.
volatile std::sig_atomic_t symbolsInUse = 0;

// Where each active frame stands, as found by `locateActiveFrames`; 0 when
// it was not found.
std::array<std::uintptr_t, callDepthLimit + 1> positions;

// The texts of the frame described last.
char procnameBuffer[1024];
char filenameBuffer[1024];
char demangledBuffer[8192];
FixedText procname(procnameBuffer, sizeof procnameBuffer);
FixedText filename(filenameBuffer, sizeof filenameBuffer);
FixedText demangled(demangledBuffer, sizeof demangledBuffer);

void ignoreError(void* /*data*/, const char* /*message*/, int /*error*/) {}

/// Marks ordinary code's use of libbacktrace; a signal handler does not mark.
class SymbolsUse {
 public:
  explicit SymbolsUse(bool inSignal) : marks_(!inSignal) {
    if (marks_) symbolsInUse = 1;
  }
  SymbolsUse(const SymbolsUse&) = delete;
  SymbolsUse& operator=(const SymbolsUse&) = delete;
  ~SymbolsUse() {
    if (marks_) symbolsInUse = 0;
  }

 private:
  bool marks_;
};

bool symbolsUsable(bool inSignal) {
  if (inSignal) return symbols != nullptr && symbolsInUse == 0;
  return prepareSymbolizer();
}

/// The code addresses of a routine, [low, high); empty when unknown.
struct Range {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

Range routineRange(const void* routine) {
  Range range;
  backtrace_syminfo(
      symbols, reinterpret_cast<std::uintptr_t>(routine),
      [](void* data, std::uintptr_t, const char*, std::uintptr_t start, std::uintptr_t size) {
        *static_cast<Range*>(data) = {start, start + size};
      },
      ignoreError, &range);
  return range;
}

/// Matches the machine stack, innermost first, against the frame chain: the
/// first address inside the routine of the next frame outward is where that
/// frame stands. Routines outside the chain (the runtime, the harness, the
/// standard library) are passed over.
struct Locator {
  std::size_t unmatched = 0;  ///< frames [0, unmatched) are still to be found
  Range range;                ///< of frame unmatched - 1, once read
  bool rangeRead = false;

  int see(std::uintptr_t address) {
    while (unmatched > 0) {
      if (!rangeRead) range = routineRange(frameAt(unmatched - 1).routine);
      rangeRead = true;
      const bool known = range.high > range.low;
      const bool inside = address >= range.low && address < range.high;
      if (inside) positions[unmatched - 1] = address;
      if (known && !inside) break;
      --unmatched;  // found, or never to be found
      rangeRead = false;
      if (inside) break;
    }
    return unmatched == 0 ? 1 : 0;
  }
};

/// The address whose line frame `i` shows.
std::uintptr_t positionOf(std::size_t i) {
  if (positions[i] != 0) return positions[i];
  // Not found on the stack: the return address from its callee is close.
  if (i + 1 < frameCount()) return reinterpret_cast<std::uintptr_t>(frameAt(i + 1).callSite) - 1;
  return reinterpret_cast<std::uintptr_t>(frameAt(i).routine);
}

void writeAddress(FixedText& text, const void* address) {
  constexpr std::string_view digits = "0123456789abcdef";
  char hex[2 * sizeof(std::uintptr_t)];
  auto value = reinterpret_cast<std::uintptr_t>(address);
  for (std::size_t i = sizeof hex; i-- > 0; value >>= 4) hex[i] = digits[value & 0xf];
  text.clear();
  text.append("0x");
  text.append(std::string_view(hex, sizeof hex));
}

void readRoutineName(const void* routine) {
  writeAddress(procname, routine);
  backtrace_syminfo(
      symbols, reinterpret_cast<std::uintptr_t>(routine),
      [](void*, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
        if (symbol == nullptr) return;
        const std::string_view raw(symbol);
        // The program's top-level body bears the program's name.
        if (raw == "main") {
          procname.clear();
          procname.append(programName.empty() ? raw : std::string_view(programName));
          return;
        }
        demangled.clear();
        const auto collect = [](const char* piece, std::size_t size, void*) {
          demangled.append(std::string_view(piece, size));
        };
        const bool readable = __gcclibcxx_demangle_callback(symbol, collect, nullptr) == 0;
        writeRoutineName(procname, readable ? demangled.view() : raw);
      },
      ignoreError, nullptr);
}

/// Reads the file and line of `address`; for code inlined from another file,
/// that file and line.
void readLocation(std::uintptr_t address, std::int64_t& line) {
  filename.clear();
  line = 0;
  backtrace_pcinfo(
      symbols, address,
      [](void* data, std::uintptr_t, const char* file, int lineNumber, const char*) {
        if (file == nullptr) return 0;
        std::string_view name(file);
        if (name.starts_with("./")) name.remove_prefix(2);
        filename.append(name);
        *static_cast<std::int64_t*>(data) = lineNumber;
        return 1;
      },
      ignoreError, &line);
}

}  // namespace

bool prepareSymbolizer() noexcept {
  if (symbols != nullptr) return true;
  if (symbolsInUse != 0) return false;
  const SymbolsUse use(false);
  symbols = backtrace_create_state(nullptr, 0, ignoreError, nullptr);
  if (symbols == nullptr) return false;
  // The first look-up reads the debug information; doing it now spares a
  // later report, perhaps made in a signal handler, from opening files.
  std::int64_t line = 0;
  readLocation(reinterpret_cast<std::uintptr_t>(&prepareSymbolizer), line);
  readRoutineName(reinterpret_cast<const void*>(&prepareSymbolizer));
  return true;
}

void locateActiveFrames(bool inSignal) noexcept {
  const std::size_t count = frameCount();
  std::fill_n(positions.begin(), count, 0);
  if (count == 0 || !symbolsUsable(inSignal)) return;
  const SymbolsUse use(inSignal);
  Locator locator{count, {}};
  backtrace_simple(
      symbols, 0,
      [](void* data, std::uintptr_t address) { return static_cast<Locator*>(data)->see(address); },
      ignoreError, &locator);
}

TraceLine describeActiveFrame(std::size_t i, bool inSignal) noexcept {
  const Frame& frame = frameAt(i);
  TraceLine line;
  if (!symbolsUsable(inSignal)) {
    writeAddress(procname, frame.routine);
    line.procname = procname.view();
    return line;
  }
  const SymbolsUse use(inSignal);
  readRoutineName(frame.routine);
  readLocation(positionOf(i), line.line);
  line.procname = procname.view();
  line.filename = filename.view();
  return line;
}

}  // namespace runtime::detail

#else  // no frame chain: nothing is ever active

namespace runtime::detail {

bool prepareSymbolizer() noexcept {
  return false;
}
void locateActiveFrames(bool /*inSignal*/) noexcept {}
TraceLine describeActiveFrame(std::size_t /*i*/, bool /*inSignal*/) noexcept {
  return {};
}

}  // namespace runtime::detail

#endif
