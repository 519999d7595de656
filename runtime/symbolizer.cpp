#include "runtime/symbolizer.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "runtime/cmdline.hpp"
#include "runtime/fixed_text.hpp"
#include "runtime/names.hpp"

#if defined(OPTIONS_HAVE_BACKTRACE)
#include <backtrace.h>
#endif

namespace runtime::detail {

namespace {

// The program's name as a namer process was told it: it runs before any
// static object, `programName` included, is constructed.
std::string& namedMain() {
  static std::string name;
  return name;
}
bool mainNamed = false;

/// The name that the program's top-level body bears: the program's.
std::string_view mainName() {
  if (mainNamed) return namedMain();
  return programName.empty() ? std::string_view("main") : std::string_view(programName);
}

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

/// The runtime's and the harness's routines: never shown, as their files
/// are not instrumented where the compiler can leave them out.
bool isPlumbing(std::string_view name) {
  return startsWithAny(name, {"runtime::", "unittest::", "__cxa_throw", "__cyg_profile_func"});
}

bool isStandardLibrary(std::string_view name) {
  return startsWithAny(name, {"std::", "__gnu_cxx::", "__cxxabiv1::"});
}

/// The name a trace shows for a symbol, mangled or not.
std::string readableName(const char* symbol) {
  if (symbol == nullptr) return {};
  const std::string_view raw(symbol);
  if (raw == "main") return std::string(mainName());
  // A static initialiser, which the demangler would call "global
  // constructors keyed to" the symbol it is named after.
  if (raw.starts_with("_GLOBAL__")) return std::string(raw);
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  const std::string_view full = status == 0 && demangled ? std::string_view(demangled.get()) : raw;
  std::string buffer(3 * full.size() + 16, '\0');  // "$_0" reads "{lambda}"
  FixedText name(buffer.data(), buffer.size());
  writeRoutineName(name, full);
  return std::string(name.view());
}

std::string withoutDotSlash(const char* file) {
  std::string_view name(file);
  if (name.starts_with("./")) name.remove_prefix(2);
  return std::string(name);
}

/// The file name of the module that holds `address`, and its symbol there.
struct ModuleSymbol {
  std::string module;
  std::string symbol;
  bool system = false;      ///< a system library, which the symbolizer does not read
  std::uintptr_t bias = 0;  ///< the module's load bias: address - bias is its offset
};

bool isSystemLibrary(std::string_view path) {
  return startsWithAny(path, {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"}) ||
         (!path.empty() && path.find('/') == std::string_view::npos);
}

ModuleSymbol moduleSymbol(std::uintptr_t address) {
  Dl_info info{};
  ElfW(Sym)* symbol = nullptr;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a code address of the program
  if (dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&symbol),
              RTLD_DL_SYMENT) == 0) {
    return {};
  }
  std::string_view path = info.dli_fname != nullptr ? info.dli_fname : "";
  const bool system = isSystemLibrary(path);
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // The nearest symbol below is the routine only when it reaches the address.
  const auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  const bool holds = symbol != nullptr && address >= start && address < start + symbol->st_size;
  link_map* module = nullptr;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): as above
  dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&module),
          RTLD_DL_LINKMAP);
  return {std::string(path), holds ? readableName(info.dli_sname) : std::string(), system,
          module != nullptr ? module->l_addr : 0};
}

std::string hexAddress(std::uintptr_t address) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text = "0x";
  bool leading = true;
  for (int shift = 60; shift >= 0; shift -= 4) {
    const auto digit = (address >> shift) & 0xf;
    if (digit == 0 && leading && shift > 0) continue;
    leading = false;
    text += digits[digit];
  }
  return text;
}

/// The code addresses of a routine, [low, high); empty when unknown.
struct Range {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  [[nodiscard]] bool known() const { return high > low; }
  [[nodiscard]] bool holds(std::uintptr_t address) const {
    return address >= low && address < high;
  }
};

/// One routine at one address; inlined routines come first.
struct Place {
  std::string procname;
  std::string filename;
  std::int64_t line = 0;
};

#if defined(OPTIONS_HAVE_BACKTRACE)

void ignoreError(void* /*data*/, const char* /*message*/, int /*error*/) {}

backtrace_state* symbols() {
  // Created at the first trace that is shown, never at start-up.
  static backtrace_state* const state = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
  return state;
}

Range routineRange(std::uintptr_t routine) {
  Range range;
  if (symbols() == nullptr) return range;
  backtrace_syminfo(
      symbols(), routine,
      [](void* data, std::uintptr_t, const char*, std::uintptr_t start, std::uintptr_t size) {
        *static_cast<Range*>(data) = {start, start + size};
      },
      ignoreError, &range);
  return range;
}

std::string symbolName(std::uintptr_t address) {
  std::string name;
  if (symbols() != nullptr) {
    backtrace_syminfo(
        symbols(), address,
        [](void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
          *static_cast<std::string*>(data) = readableName(symbol);
        },
        ignoreError, &name);
  }
  return name;
}

/// The routines at `address`, innermost first: the inlined ones, then the
/// one whose code it is.
std::vector<Place> placesAt(std::uintptr_t address) {
  std::vector<Place> places;
  if (symbols() == nullptr) return places;
  backtrace_pcinfo(
      symbols(), address,
      [](void* data, std::uintptr_t, const char* file, int line, const char* function) {
        if (file == nullptr && function == nullptr) return 0;
        static_cast<std::vector<Place>*>(data)->push_back(
            {readableName(function), file != nullptr ? withoutDotSlash(file) : std::string(),
             line});
        return 0;
      },
      ignoreError, &places);
  return places;
}

#else  // no symbolizer: names from the dynamic symbols alone

Range routineRange(std::uintptr_t /*routine*/) {
  return {};
}
std::string symbolName(std::uintptr_t /*address*/) {
  return {};
}
std::vector<Place> placesAt(std::uintptr_t /*address*/) {
  return {};
}

#endif

/// The name of the routine that starts at, or holds, `address`, in the
/// module `inModule` describes.
std::string routineName(std::uintptr_t address, const ModuleSymbol& inModule) {
  std::string name = inModule.system ? std::string() : symbolName(address);
  if (name.empty()) name = inModule.symbol;
  // Unnamed: its offset in the module, the same in every run, for addr2line.
  return name.empty() ? hexAddress(address - inModule.bias) : name;
}

std::string routineName(std::uintptr_t address) {
  return routineName(address, moduleSymbol(address));
}

/// The file and line of `address`, in the innermost routine there.
void readLocation(std::uintptr_t address, TraceEntry& entry) {
  const std::vector<Place> places = placesAt(address);
  if (!places.empty() && !places.front().filename.empty()) {
    entry.filename = places.front().filename;
    entry.line = places.front().line;
  } else {
    entry.filename = moduleSymbol(address).module;
  }
}

/// Finds where each frame of the chain stands: the first stack address, from
/// the innermost one outward, inside the routine of the next frame outward.
/// Routines outside the chain (the runtime, the harness, the standard
/// library) are passed over. The outer part of a deep stack is matched the
/// same way from the outermost frame inward.
class ChainLocator {
 public:
  explicit ChainLocator(const RawTraceView& raw)
      : raw_(raw), positions_(raw.chainCount(), 0), ranges_(raw.chainCount()) {
    // Positions taken with the trace, when they lie in their routines.
    for (std::size_t i = 0; i < raw.chainCount(); ++i) {
      const Range& range = rangeOf(i);
      if (!range.known() || range.holds(raw.position(i))) positions_[i] = raw.position(i);
    }
    std::size_t unmatched = raw.chainCount();
    for (const std::uintptr_t address : raw.inner()) {
      if (!seeInward(address, unmatched)) break;
    }
    std::size_t next = 0;
    const auto outer = raw.outer();
    for (auto it = outer.rbegin(); it != outer.rend() && next < unmatched; ++it) {
      seeOutward(*it, next, unmatched);
    }
  }

  /// The address whose line frame `i` shows.
  [[nodiscard]] std::uintptr_t positionOf(std::size_t i) const {
    if (positions_[i] != 0) return positions_[i];
    // Not found on the stack: its entry.
    return raw_.routine(i);
  }

 private:
  const Range& rangeOf(std::size_t i) {
    if (!ranges_[i].second) ranges_[i] = {routineRange(raw_.routine(i)), true};
    return ranges_[i].first;
  }

  /// False when every frame is found.
  bool seeInward(std::uintptr_t address, std::size_t& unmatched) {
    while (unmatched > 0) {
      const Range& range = rangeOf(unmatched - 1);
      const bool inside = range.holds(address);
      if (inside) positions_[unmatched - 1] = address;
      if (range.known() && !inside) break;
      --unmatched;  // found, or never to be found
      if (inside) break;
    }
    return unmatched > 0;
  }

  void seeOutward(std::uintptr_t address, std::size_t& next, std::size_t end) {
    while (next < end) {
      const Range& range = rangeOf(next);
      const bool inside = range.holds(address);
      if (inside) positions_[next] = address;
      if (range.known() && !inside) return;
      ++next;
      if (inside) return;
    }
  }

  const RawTraceView& raw_;
  std::vector<std::uintptr_t> positions_;
  std::vector<std::pair<Range, bool>> ranges_;
};

/// Whether `address` is in the program's `main`.
bool inMain(std::uintptr_t address) {
  std::string symbol;
#if defined(OPTIONS_HAVE_BACKTRACE)
  if (symbols() != nullptr) {
    backtrace_syminfo(
        symbols(), address,
        [](void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
          if (name != nullptr) *static_cast<std::string*>(data) = name;
        },
        ignoreError, &symbol);
  }
#endif
  return symbol == "main";
}

NamedTrace nameChain(const RawTraceView& raw) {
  NamedTrace named;
  // Routines run before `main` (static initialisers) or after it are not
  // active routines of the program: no trace. A worker's start is its own.
  if (!raw.worker() && !inMain(raw.routine(0))) return named;
  const ChainLocator locator(raw);
  for (std::size_t i = 0; i < raw.chainCount(); ++i) {
    TraceEntry entry;
    entry.procname = routineName(raw.routine(i));
    // Where the compiler instruments every routine (Clang), the standard
    // library's and the harness's come along; they are not the program's.
    if (isPlumbing(entry.procname) || isStandardLibrary(entry.procname)) continue;
    readLocation(locator.positionOf(i), entry);
    named.entries.push_back(std::move(entry));
  }
  return named;
}

/// One routine of the machine stack, named.
struct StackEntry {
  TraceEntry entry;
  bool described;       ///< by debug information, which shows inlined routines too
  bool system = false;  ///< in a system library
};

/// The runtime's and the harness's own files, here or installed.
bool isPlumbingFile(std::string_view file) {
  for (const std::string_view folder : {"runtime/", "harness/"}) {
    for (const std::string_view prefix : {"", "options/"}) {
      if (file.starts_with(std::string(prefix) + std::string(folder))) return true;
    }
    for (const std::string_view within : {"/include/", "/options/"}) {
      if (file.find(std::string(within) + std::string(folder)) != std::string_view::npos)
        return true;
    }
  }
  return false;
}

/// The routines at one stack address, innermost first.
std::vector<StackEntry> entriesAt(std::uintptr_t address) {
  std::vector<StackEntry> entries;
  for (Place& place : placesAt(address)) {
    const bool described = !place.filename.empty();
    entries.push_back(
        {{std::move(place.procname), place.line, std::move(place.filename)}, described});
  }
  if (entries.empty()) entries.push_back({{{}, 0, {}}, false});
  // The routine whose code it is: its symbol names it fully, where debug
  // information may give its bare name.
  const ModuleSymbol inModule = moduleSymbol(address);
  for (StackEntry& entry : entries) entry.system = inModule.system;
  TraceEntry& outermost = entries.back().entry;
  outermost.procname = routineName(address, inModule);
  if (outermost.filename.empty()) outermost.filename = inModule.module;
  return entries;
}

/// Routines that run before `main` or after it: static initialisers, the exit.
bool outsideMain(std::string_view name) {
  return name == "exit" || startsWithAny(name, {"_GLOBAL__sub_I_", "__static_initialization"});
}

/// The C library's start of a program, outside `main`.
bool isProgramStart(const TraceEntry& entry) {
  return entry.procname == "_start" || entry.procname.starts_with("__libc_start") ||
         (entry.procname.starts_with("0x") && entry.filename.starts_with("libc."));
}

/// The machine stack's routines, innermost first, from the raise to `main`
/// or the program's start (on a worker thread, to its entry routine); false
/// when they run outside `main`.
class StackReader {
 public:
  explicit StackReader(bool worker) : worker_(worker) {}

  void see(std::uintptr_t address) {
    for (StackEntry& found : entriesAt(address)) {
      if (reachedMain_) return;
      const std::string_view name = found.entry.procname;
      outside_ = outside_ || outsideMain(name);
      // The raise's own routines and the harness's, as a debug build's
      // frame chain leaves them out.
      if (isPlumbing(name) || (found.described && isPlumbingFile(found.entry.filename))) continue;
      // The standard library's routines show where it raised, not where it
      // merely passes a call on.
      const bool standard = isStandardLibrary(name);
      if (standard && !atRaise_) continue;
      atRaise_ = atRaise_ && standard;
      reachedMain_ = name == mainName();
      programSeen_.push_back(!found.system);
      inward_.push_back(std::move(found.entry));
    }
  }

  [[nodiscard]] std::size_t size() const { return inward_.size(); }

  /// The routines, innermost first, with `main` outermost; empty outside it.
  std::vector<TraceEntry> finish() {
    if (outside_) return {};
    if (worker_) {
      // What starts the thread, outward of its entry, is the libraries'.
      while (!programSeen_.empty() && !programSeen_.back()) {
        inward_.pop_back();
        programSeen_.pop_back();
      }
      return std::move(inward_);
    }
    if (!reachedMain_) {
      // `main` called its last routine in its place (a tail call): it is
      // active all the same, the outermost routine.
      while (!inward_.empty() && isProgramStart(inward_.back())) {
        inward_.pop_back();
        programSeen_.pop_back();
      }
      // Only the C library's routines: a signal before main or after it.
      if (std::find(programSeen_.begin(), programSeen_.end(), true) == programSeen_.end()) {
        return {};
      }
      inward_.push_back({std::string(mainName()), 0, inward_.back().filename});
    }
    return std::move(inward_);
  }

 private:
  std::vector<TraceEntry> inward_;
  std::vector<bool> programSeen_;  ///< per entry: in the program's own modules
  bool worker_;
  bool atRaise_ = true;
  bool reachedMain_ = false;
  bool outside_ = false;
};

/// Names the machine stack: from the raise inward of the runtime's own
/// routines out to the program's top-level body.
NamedTrace nameStack(const RawTraceView& raw) {
  StackReader reader(raw.worker());
  for (const std::uintptr_t address : raw.inner()) reader.see(address);
  const std::size_t innerNamed = reader.size();
  for (const std::uintptr_t address : raw.outer()) reader.see(address);
  std::vector<TraceEntry> inward = reader.finish();
  NamedTrace named;
  named.gap = raw.total() - raw.inner().size() - raw.outer().size();
  named.gapAt = inward.size() > innerNamed ? inward.size() - innerNamed : 0;
  if (inward.empty()) named.gap = 0;
  if (named.gap == 0) named.gapAt = 0;
  named.entries.assign(std::make_move_iterator(inward.rbegin()),
                       std::make_move_iterator(inward.rend()));
  return named;
}

std::mutex& namingLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void nameMainAs(std::string_view name) {
  namedMain() = name.empty() ? std::string("main") : std::string(name);
  mainNamed = true;
}

TraceLine NamedTrace::lineAt(std::size_t i) const {
  if (i >= gapAt && i < gapAt + gap) return {"?", 0, {}};
  const TraceEntry& entry = entries[i < gapAt ? i : i - gap];
  return {entry.procname, entry.line, entry.filename};
}

NamedTrace nameTrace(RawTraceView raw) {
  if (raw.empty()) return {};
  const std::lock_guard<std::mutex> hold(namingLock());
  return raw.chainCount() > 0 ? nameChain(raw) : nameStack(raw);
}

std::vector<TraceEntry> traceEntries(const std::vector<std::uintptr_t>& raw) {
  return nameTrace(RawTraceView(raw)).entries;
}

}  // namespace runtime::detail

#if defined(OPTIONS_HAVE_BACKTRACE)
// The symbolizer's own copy of libbacktrace calls this in place of
// dl_iterate_phdr: it reads the program's own modules and no system
// library, whose separate debug files a trace never shows and which would
// cost more to read than the program itself.
namespace {

struct OwnModules {
  int (*callback)(dl_phdr_info*, std::size_t, void*);
  void* data;
};

/// The program itself (no name) and the libraries that are not the system's;
/// the vDSO has a name without "/" and counts as the system's.
bool isOwnModule(const dl_phdr_info& info) {
  return !runtime::detail::isSystemLibrary(info.dlpi_name != nullptr ? info.dlpi_name : "");
}

}  // namespace

extern "C" int options_dl_iterate_phdr(int (*callback)(dl_phdr_info*, std::size_t, void*),
                                       void* data) {
  OwnModules own{callback, data};
  return dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t size, void* ownData) {
        const auto& wanted = *static_cast<OwnModules*>(ownData);
        return isOwnModule(*info) ? wanted.callback(info, size, wanted.data) : 0;
      },
      &own);
}
#endif
