#include "runtime/internal/naming/symbolizer.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/internal/naming/backend.hpp"
#include "runtime/internal/naming/demangle.hpp"
#include "runtime/internal/naming/hidden.hpp"
#include "runtime/internal/program_name.hpp"
#include "runtime/internal/unloaded_modules.hpp"
#include "runtime/program_settings.hpp"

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

/// Each symbol's, kept: a later trace of the same frames demangles nothing.
std::string readableName(std::string_view symbol) {
  static std::map<std::string, std::string, std::less<>> known;
  if (const auto found = known.find(symbol); found != known.end()) return found->second;
  std::string name = runtime::readableName(symbol, mainName());
  // `main`'s name is the program's, which a namer process is told later.
  if (name != mainName()) known.emplace(symbol, name);
  return name;
}

/// The file name a trace shows for a source file that the debug information
/// names: relative to the program's folders.
std::string traceFileName(std::string_view file) {
  std::string name = relativeSourcePath(file);
  // A file outside the program's folders, as the debugger shows it: Clang
  // names system headers through the compiler's folder
  // ("/usr/bin/../lib/gcc/...").
  if (name.starts_with('/')) name = std::filesystem::path(name).lexically_normal().string();
  return name;
}

/// The file name of the module that holds `address`, and its symbol there.
struct ModuleSymbol {
  std::string module;
  std::string symbol;
  bool system = false;      ///< a system library, which the symbolizer does not read
  std::uintptr_t bias = 0;  ///< the module's load bias: address - bias is its offset
};

std::string_view baseName(std::string_view path) {
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  return path;
}

ModuleSymbol readModuleSymbol(std::uintptr_t address) {
  naming::Module module;
  if (!naming::moduleAt(address, module)) return {};
  naming::Symbol symbol;
  // The nearest symbol below is the routine only when it reaches the address.
  const bool holds = naming::symbolAt(address, symbol) && address >= symbol.start &&
                     address < symbol.start + symbol.size;
  return {std::string(baseName(module.path)), holds ? readableName(symbol.name) : std::string(),
          module.system, module.bias};
}

/// Counts the changes of what addresses name: an unload, or a trace taken
/// before another unload than the last one named. What is kept by address
/// holds within one.
std::uintptr_t namingEpoch = 0;

void nameAsOf(const RawTraceView& raw) {
  static std::pair<std::uintptr_t, std::uintptr_t> named{0, 0};
  const std::pair<std::uintptr_t, std::uintptr_t> now{raw.unloads(), unloads::unloadCount()};
  if (now != named) ++namingEpoch;
  named = now;
  unloads::nameAsOf(raw.unloads());
}

/// Empties `kept`, of epoch `keptIn`, in a later epoch.
template <class Kept>
void keepOfEpoch(Kept& kept, std::uintptr_t& keptIn) {
  if (keptIn != namingEpoch) kept.clear();
  keptIn = namingEpoch;
}

/// Each address's, kept as its routines are (placesAt): a later trace of
/// the same frames asks the loader and the symbol table nothing.
const ModuleSymbol& moduleSymbol(std::uintptr_t address) {
  static std::map<std::uintptr_t, ModuleSymbol> known;
  static std::uintptr_t knownIn = 0;
  keepOfEpoch(known, knownIn);
  if (const auto found = known.find(address); found != known.end()) return found->second;
  return known.emplace(address, readModuleSymbol(address)).first->second;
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

Range routineRange(std::uintptr_t routine) {
  naming::Symbol symbol;
  if (!naming::symbolAt(routine, symbol)) return {};
  return {symbol.start, symbol.start + symbol.size};
}

std::string symbolName(std::uintptr_t address) {
  naming::Symbol symbol;
  return naming::symbolAt(address, symbol) ? readableName(symbol.name) : std::string();
}

/// The routines at `address`, innermost first, as a trace names them; each
/// address's kept, as later traces meet the same ones. Null where the
/// module's debug information could not be read: not kept, as a later
/// trace may find the memory to read it.
const std::vector<Place>* placesAt(std::uintptr_t address) {
  static std::map<std::uintptr_t, std::vector<Place>> named;
  static std::uintptr_t namedIn = 0;
  keepOfEpoch(named, namedIn);
  // A module unloaded since the trace was taken is named by its offset alone.
  if (unloads::ClosedModule closed; unloads::closedModuleAt(address, closed)) return nullptr;
  if (const auto known = named.find(address); known != named.end()) return &known->second;
  const std::optional<std::vector<naming::Place>> found = naming::placesAt(address);
  if (!found) return nullptr;
  std::vector<Place> places;
  for (const naming::Place& place : *found) {
    places.push_back({readableName(place.routine), traceFileName(place.file), place.line});
  }
  return &named.emplace(address, std::move(places)).first->second;
}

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

/// A frame whose module's debug information could not be read: its module
/// and its offset there, which addr2line names, rather than a routine
/// without the file and line that it has.
void showOffset(std::uintptr_t address, NamedFrame& entry) {
  const ModuleSymbol inModule = moduleSymbol(address);
  entry = {hexAddress(address - inModule.bias), 0, inModule.module};
}

/// The file and line of `address`, in the innermost routine there.
void readLocation(std::uintptr_t address, NamedFrame& entry) {
  const std::vector<Place>* places = placesAt(address);
  if (places == nullptr) {
    showOffset(address, entry);
  } else if (!places->empty() && !places->front().filename.empty()) {
    entry.filename = places->front().filename;
    entry.line = places->front().line;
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
      // A position taken from the frame records stands.
      if (inside && positions_[unmatched - 1] == 0) positions_[unmatched - 1] = address;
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
      if (inside && positions_[next] == 0) positions_[next] = address;
      if (range.known() && !inside) return;
      ++next;
      if (inside) return;
    }
  }

  const RawTraceView& raw_;
  std::vector<std::uintptr_t> positions_;
  std::vector<std::pair<Range, bool>> ranges_;
};

/// Whether `address`, the chain's outermost routine, is the program's
/// `main`; in a stripped program, where no symbol tells, it is taken to be.
bool inMain(std::uintptr_t address) {
  naming::Symbol symbol;
  if (!naming::symbolAt(address, symbol)) return true;
  return symbol.name == "main" || symbol.name.starts_with("main.");
}

/// One routine of the machine stack, named.
struct StackEntry {
  NamedFrame entry;
  bool described;       ///< by debug information, which shows inlined routines too
  bool system = false;  ///< in a system library
  bool unread = false;  ///< its module's debug information could not be read
};

/// The routines at one stack address, innermost first.
std::vector<StackEntry> entriesAt(std::uintptr_t address) {
  std::vector<StackEntry> entries;
  const std::vector<Place>* places = placesAt(address);
  for (std::size_t i = 0; places != nullptr && i < places->size(); ++i) {
    const Place& place = (*places)[i];
    entries.push_back({{place.procname, place.line, place.filename}, !place.filename.empty()});
  }
  if (entries.empty()) entries.push_back({{{}, 0, {}}, false, false, places == nullptr});
  // The routine whose code it is: its symbol names it fully, where debug
  // information may give its bare name.
  const ModuleSymbol inModule = moduleSymbol(address);
  for (StackEntry& entry : entries) entry.system = inModule.system;
  NamedFrame& outermost = entries.back().entry;
  outermost.procname = routineName(address, inModule);
  if (outermost.filename.empty()) outermost.filename = inModule.module;
  return entries;
}

/// Whether a trace shows `found`, a routine of the stack seen from the
/// innermost one outward. Not the raise's own routines or the harness's, as
/// a debug build's frame chain leaves them out; the standard library's only
/// where it raised, not where it merely passes a call on: `atRaise` until
/// any other routine is seen but the C++ runtime's, which may be unnamed.
bool shownOnStack(const StackEntry& found, bool& atRaise) {
  const std::string_view name = found.entry.procname;
  if (naming::isHiddenRoutine(name) ||
      (found.described && naming::isHiddenFile(found.entry.filename))) {
    return false;
  }
  const bool standard = naming::isStandardLibrary(name);
  if (standard && !atRaise) return false;
  atRaise = atRaise && (standard || found.system);
  return true;
}

/// The modules that hold routines of the chain: their code records its frames.
std::vector<std::string> chainModules(const RawTraceView& raw) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < raw.chainCount(); ++i) {
    naming::Module module;
    if (naming::moduleAt(raw.routine(i), module) &&
        std::find(paths.begin(), paths.end(), module.path) == paths.end()) {
      paths.push_back(std::move(module.path));
    }
  }
  return paths;
}

/// The stack's frames that the chain does not record, those of modules that
/// hold none of its routines (a library built without the hooks, a module
/// loaded at run time), by the chain frame each stands inward of. A system
/// library's frames (the standard library's throw, the C library) show only
/// where such a frame called them: where the chain's own code calls them,
/// its trace shows that call, as ever.
class UnrecordedFrames {
 public:
  explicit UnrecordedFrames(const RawTraceView& raw)
      : raw_(raw), ranges_(raw.chainCount()), inward_(raw.chainCount()) {
    if (everyFramePlaced()) {
      seePlaced();
      return;
    }
    const std::vector<std::string> covered = chainModules(raw);
    // From the innermost frame out to the chain's outermost one: what lies
    // outward of it is outside the program's body (or the thread's entry).
    std::size_t unpassed = raw.chainCount();
    std::vector<std::uintptr_t> system;  // innermost first, until their caller is known
    for (const std::uintptr_t address : raw.inner()) {
      if (const std::size_t frame = chainFrameOf(address, unpassed); frame < unpassed) {
        unpassed = frame;
        atRaise_ = false;
        system.clear();
        if (unpassed == 0) return;
        continue;
      }
      naming::Module module;
      if (!naming::moduleAt(address, module)) continue;
      if (std::find(covered.begin(), covered.end(), module.path) != covered.end()) {
        system.clear();
      } else if (module.system) {
        system.push_back(address);
      } else {
        for (const std::uintptr_t called : system) add(called, inward_[unpassed - 1]);
        system.clear();
        add(address, inward_[unpassed - 1]);
      }
    }
  }

  /// Those inward of chain frame `i`, outermost first.
  [[nodiscard]] const std::vector<NamedFrame>& inwardOf(std::size_t i) const { return inward_[i]; }

 private:
  /// The innermost of the chain frames before `end` whose routine holds
  /// `address`; `end` when none does.
  std::size_t chainFrameOf(std::uintptr_t address, std::size_t end) {
    for (std::size_t i = end; i-- > 0;) {
      if (!ranges_[i]) ranges_[i] = routineRange(raw_.routine(i));
      if (ranges_[i]->holds(address)) return i;
    }
    return end;
  }

  /// Names the routines at `address` into `entries` that a stack's trace
  /// shows.
  void add(std::uintptr_t address, std::vector<NamedFrame>& entries);

  /// Whether the capture placed every frame of the chain on the stack.
  [[nodiscard]] bool everyFramePlaced() const {
    for (std::size_t i = 0; i < raw_.chainCount(); ++i) {
      if (raw_.position(i) == 0) return false;
    }
    return raw_.chainCount() > 0;
  }

  /// The innermost chain frame before `end` that stands in a stack frame
  /// of its own (not inlined into the one outward of it); `end` when none.
  [[nodiscard]] std::size_t placedBefore(std::size_t end) const {
    for (std::size_t i = end; i-- > 0;) {
      if (raw_.position(i) != rawInlinedPosition) return i;
    }
    return end;
  }

  /// With every chain frame placed: each stack frame that none stands in
  /// is one the chain does not record, whatever its module (a static
  /// library built without the hooks), shown where it stands, as a stack's
  /// trace shows it. In the chain's modules, the standard library's
  /// routines stay out, as the chain leaves them out where it records them
  /// (Clang). A system library's frames show where they stand between
  /// frames of the program's (the C library's qsort calling the program
  /// back) or where another module's code called them, not where the raise
  /// is the program's own call into them.
  void seePlaced() {
    const std::vector<std::string> covered = chainModules(raw_);
    std::size_t unpassed = raw_.chainCount();
    std::size_t next = placedBefore(unpassed);
    std::vector<std::uintptr_t> system;  // innermost first, until their caller is known
    const auto flush = [&] {
      for (const std::uintptr_t called : system) add(called, inward_[unpassed - 1]);
      system.clear();
    };
    for (const std::uintptr_t address : raw_.inner()) {
      if (next < unpassed && address == raw_.position(next)) {
        if (unpassed == raw_.chainCount()) system.clear();
        flush();
        unpassed = next;
        atRaise_ = false;
        if (unpassed == 0) return;
        next = placedBefore(unpassed);
        continue;
      }
      naming::Module module;
      if (!naming::moduleAt(address, module)) continue;
      const bool own = std::find(covered.begin(), covered.end(), module.path) != covered.end();
      if (module.system) {
        system.push_back(address);
        continue;
      }
      // Another module's code called them (a library built without the
      // hooks); the chain's own modules' only stand between them and the
      // program's frames outward.
      if (own) {
        system.clear();
      } else {
        flush();
      }
      if (isShownUnrecordedCode(address, own)) add(address, inward_[unpassed - 1]);
    }
  }

  /// Whether `address`, code that the chain does not record, shows: not
  /// the runtime's or the harness's; in a module that the chain covers
  /// (`own`) also not the standard library's, and named (in a stripped
  /// program nothing tells the runtime's and the harness's code from the
  /// program's there).
  static bool isShownUnrecordedCode(std::uintptr_t address, bool own) {
    naming::Symbol symbol;
    if (!naming::symbolAt(address, symbol)) return !own;
    const std::string name = readableName(symbol.name);
    return !naming::isHiddenRoutine(name) && !(own && naming::isStandardLibrary(name));
  }

  const RawTraceView& raw_;
  std::vector<std::optional<Range>> ranges_;
  std::vector<std::vector<NamedFrame>> inward_;
  bool atRaise_ = true;
};

void UnrecordedFrames::add(std::uintptr_t address, std::vector<NamedFrame>& entries) {
  std::vector<StackEntry> found = entriesAt(address);
  // Named innermost first; kept outermost first, ahead of the inner ones.
  std::vector<NamedFrame> named;
  for (StackEntry& each : found) {
    if (!shownOnStack(each, atRaise_)) continue;
    if (each.unread) showOffset(address, each.entry);
    named.push_back(std::move(each.entry));
  }
  std::reverse(named.begin(), named.end());
  entries.insert(entries.begin(), std::make_move_iterator(named.begin()),
                 std::make_move_iterator(named.end()));
}

/// Whether a chain frame's trace shows `found`, a routine inlined in it:
/// not the runtime's or the harness's; the standard library's only
/// `atRaise`, in the innermost frame.
bool shownInlined(const StackEntry& found, bool atRaise) {
  const std::string_view name = found.entry.procname;
  if (naming::isHiddenRoutine(name) ||
      (found.described && naming::isHiddenFile(found.entry.filename))) {
    return false;
  }
  return atRaise || !naming::isStandardLibrary(name);
}

/// Appends a frame of the chain, `entry` named, standing at `position`,
/// and the routines inlined there that a trace shows, outermost first:
/// each shows the line of its own code, as a stack's frames do. A routine
/// of the harness's or the standard library's (`shown` false) is left out,
/// but not the program's code inlined into it. `atRaise`: the innermost
/// frame, where the standard library's inlined routines show.
void appendChainFrame(std::vector<NamedFrame>& entries, NamedFrame entry, std::uintptr_t position,
                      bool shown, bool atRaise) {
  const std::vector<Place>* places = placesAt(position);
  if (places == nullptr || places->empty()) {
    readLocation(position, entry);
    if (shown) entries.push_back(std::move(entry));
    return;
  }
  const Place& own = places->back();
  entry.filename = own.filename.empty() ? moduleSymbol(position).module : own.filename;
  entry.line = own.filename.empty() ? 0 : own.line;
  if (shown) entries.push_back(std::move(entry));
  for (std::size_t i = places->size() - 1; i-- > 0;) {
    const Place& place = (*places)[i];
    const StackEntry inlined{{place.procname, place.line, place.filename}, !place.filename.empty()};
    if (shownInlined(inlined, atRaise)) entries.push_back(inlined.entry);
  }
}

/// Appends the routines at `position` that a trace shows, outermost first:
/// a frame of a routine that the chain does not record, with the chain's
/// routines inlined into it (the harness's running a test's body).
void appendStackFrame(std::vector<NamedFrame>& entries, std::uintptr_t position, bool atRaise) {
  std::vector<StackEntry> found = entriesAt(position);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (!shownInlined(*it, atRaise)) continue;
    if (it->unread) showOffset(position, it->entry);
    entries.push_back(std::move(it->entry));
  }
}

/// Whether chain frame `i`'s position lies outside its routine: its routine
/// was inlined into one that the chain does not record.
bool standsOutside(const RawTraceView& raw, std::size_t i) {
  const std::uintptr_t position = raw.position(i);
  if (position == 0 || position == rawInlinedPosition) return false;
  const Range range = routineRange(raw.routine(i));
  return range.known() && !range.holds(position);
}

NamedTrace nameChain(const RawTraceView& raw) {
  NamedTrace named;
  // Routines run before `main` (static initialisers) or after it are not
  // active routines of the program: no trace. A worker's start is its own.
  if (!raw.worker() && !inMain(raw.routine(0))) return named;
  const ChainLocator locator(raw);
  const UnrecordedFrames unrecorded(raw);
  for (std::size_t i = 0; i < raw.chainCount(); ++i) {
    const std::vector<NamedFrame>& inward = unrecorded.inwardOf(i);
    const bool innermost = i + 1 == raw.chainCount() && inward.empty();
    if (raw.position(i) == rawInlinedPosition) {
      // Shown with the frame it was inlined into.
    } else if (standsOutside(raw, i)) {
      appendStackFrame(named.entries, raw.position(i), innermost);
    } else {
      NamedFrame entry;
      entry.procname = routineName(raw.routine(i));
      // Unnamed (a stripped program): the outermost routine is main.
      if (i == 0 && !raw.worker() && entry.procname.starts_with("0x")) entry.procname = mainName();
      // Where the compiler instruments every routine (Clang), the standard
      // library's and the harness's come along; they are not the program's.
      const bool shown =
          !naming::isHiddenRoutine(entry.procname) && !naming::isStandardLibrary(entry.procname);
      appendChainFrame(named.entries, std::move(entry), locator.positionOf(i), shown, innermost);
    }
    named.entries.insert(named.entries.end(), inward.begin(), inward.end());
  }
  return named;
}

/// The machine stack's routines, innermost first, from the raise to `main`
/// or the program's start (on a worker thread, to its entry routine); false
/// when they run outside `main`.
class StackReader {
 public:
  explicit StackReader(bool worker) : worker_(worker) {}

  void see(std::uintptr_t address) {
    // What lies outward of `main` is never shown: not named either, as the
    // C library's start has no debug information to find it in.
    if (reachedMain_) return;
    for (StackEntry& found : entriesAt(address)) {
      if (reachedMain_) return;
      const std::string_view name = found.entry.procname;
      outside_ = outside_ || naming::isOutsideMain(name);
      if (!shownOnStack(found, atRaise_)) continue;
      reachedMain_ = name == mainName();
      programSeen_.push_back(found.system ? 0 : 1);
      if (found.unread) showOffset(address, found.entry);
      inward_.push_back(std::move(found.entry));
    }
  }

  [[nodiscard]] std::size_t size() const { return inward_.size(); }

  /// The routines, innermost first, with `main` outermost; empty outside it.
  std::vector<NamedFrame> finish() {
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
      dropProgramStart();
      // Only the C library's routines: a signal before main or after it.
      if (std::find(programSeen_.begin(), programSeen_.end(), 1) == programSeen_.end()) {
        return {};
      }
      NamedFrame& outermost = inward_.back();
      if (outermost.procname.starts_with("0x")) {
        // Unnamed (a stripped program): the routine the start called is main.
        outermost.procname = mainName();
      } else {
        // `main` called its last routine in its place (a tail call): it is
        // active all the same, the outermost routine.
        inward_.push_back({std::string(mainName()), 0, outermost.filename});
      }
    }
    return std::move(inward_);
  }

 private:
  /// Drops the C library's start of the program and what called it: from
  /// its named entry outward, and the unnamed routine of its own that it
  /// calls main from.
  void dropProgramStart() {
    auto start = std::find_if(inward_.begin(), inward_.end(), [](const NamedFrame& entry) {
      return entry.procname.starts_with("__libc_start") || entry.procname == "_start";
    });
    if (start != inward_.begin() && start != inward_.end() &&
        naming::isProgramStart(std::prev(start)->procname, std::prev(start)->filename)) {
      --start;
    }
    programSeen_.resize(static_cast<std::size_t>(start - inward_.begin()));
    inward_.erase(start, inward_.end());
  }

  std::vector<NamedFrame> inward_;
  /// Per entry: 1 in the program's own modules (bytes, as std::vector<bool>
  /// would bring its own insertion and search code).
  std::vector<unsigned char> programSeen_;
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
  std::vector<NamedFrame> inward = reader.finish();
  NamedTrace named;
  named.gap = raw.total() - raw.inner().size() - raw.outer().size();
  named.gapAt = inward.size() > innerNamed ? inward.size() - innerNamed : 0;
  if (inward.empty()) named.gap = 0;
  if (named.gap == 0) named.gapAt = 0;
  std::reverse(inward.begin(), inward.end());
  named.entries = std::move(inward);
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

NamedLine NamedTrace::lineAt(std::size_t i) const {
  if (i >= gapAt && i < gapAt + gap) return {"?", 0, {}};
  const NamedFrame& entry = entries[i < gapAt ? i : i - gap];
  return {entry.procname, entry.line, entry.filename};
}

NamedTrace nameTrace(RawTraceView raw) {
  if (raw.empty()) return {};
  const std::lock_guard<std::mutex> hold(namingLock());
  nameAsOf(raw);
  return raw.chainCount() > 0 ? nameChain(raw) : nameStack(raw);
}

std::vector<NamedFrame> nameFrames(const std::vector<std::uintptr_t>& raw) {
  return nameTrace(RawTraceView(raw)).entries;
}

}  // namespace runtime::detail
