#include "runtime/internal/capture/capture.hpp"

#include <unwind.h>

#include <algorithm>

#include "runtime/internal/capture/worker.hpp"
#include "runtime/internal/platform.hpp"
#include "runtime/internal/unloaded_modules.hpp"

namespace runtime::detail {

namespace {

/// Frames beyond this are not walked: a stack that deep is corrupt.
constexpr std::size_t walkLimit = std::size_t{1} << 22;

/// Where the unwinder's frames go: into fixed inner and outer parts, or all
/// of them into a vector.
class StackSink {
 public:
  virtual void keep(std::uintptr_t address) = 0;
  /// Forgets the frames kept so far.
  virtual void restart() = 0;

 protected:
  ~StackSink() = default;
};

/// Places the chain's frames on the stack as the walk passes them, from
/// the innermost one outward, by where the stack stood: a frame of the
/// walk stands from where its routine's stack was at its call (the
/// unwinder's frame address, of libgcc's and LLVM's alike) up to where its
/// caller's was. A chain frame whose routine's stack at entry lies in it
/// takes its call as its position. The unwinder reads only what the unwind
/// tables describe, whatever the frame pointer register holds.
class ChainPlacer {
 public:
  /// `chain`: the chain's words of a raw trace, (routine, position) per
  /// frame, `count` frames; their positions are written, 0 where unplaced.
  ChainPlacer(std::uintptr_t* chain, std::size_t count) : chain_(chain), count_(count) {
    restart();
  }

  /// The next frame outward: where its stack stood, and its call.
  void see(std::uintptr_t stack, std::uintptr_t call) {
    bool placed = false;
    while (previousCall_ != 0 && unplaced_ > 0 && frameAt(unplaced_ - 1).stack < stack) {
      --unplaced_;
      chain_[2 * unplaced_ + 1] = rawInlinedPosition;
      placed = true;
    }
    // Several in one frame: the outermost is its routine, the others were
    // inlined into it (GCC calls the hooks of inlined routines too).
    if (placed) chain_[2 * unplaced_ + 1] = previousCall_;
    previousCall_ = call;
  }
  /// Forgets the frames seen so far: they were a signal handler's.
  void restart() {
    for (std::size_t i = 0; i < count_; ++i) chain_[2 * i + 1] = 0;
    unplaced_ = count_;
    previousCall_ = 0;
  }

 private:
  std::uintptr_t* chain_;
  std::size_t count_;
  std::size_t unplaced_ = 0;
  std::uintptr_t previousCall_ = 0;
};

struct Walk {
  StackSink& sink;
  ChainPlacer* placer = nullptr;
  bool fromSignal = false;
  /// The routines whose frames, and those inward of them, are left out.
  std::span<const std::uintptr_t> cut;
  enum class Cut : unsigned char { looking, inside, past } cutState = Cut::looking;
  /// The call in the frame that a raise's trace starts at, 0 for none: the
  /// frames inward of it are the raise's own.
  std::uintptr_t startCall = 0;
  std::size_t total = 0;
  /// The frame seen last, and its routine's first address, kept once the
  /// next one is seen: the C library's start of the program may show that
  /// it is its own.
  std::uintptr_t pending = 0;
  std::uintptr_t pendingRoutine = 0;

  void keep(std::uintptr_t address, std::uintptr_t routine) {
    flush();
    pending = address;
    pendingRoutine = routine;
  }
  void flush() {
    if (pending == 0) return;
    sink.keep(pending);
    ++total;
    pending = 0;
  }
  void restart() {
    sink.restart();
    total = 0;
    pending = 0;
  }
  /// Whether the frame is one of the throw's own, with every frame kept so
  /// far: those are dropped.
  bool cutAt(_Unwind_Context* context) {
    if (cut.empty() || cutState == Cut::past) return false;
    const std::uintptr_t start = _Unwind_GetRegionStart(context);
    if (std::find(cut.begin(), cut.end(), start) != cut.end()) {
      restart();
      cutState = Cut::inside;
      return true;
    }
    if (cutState == Cut::inside) cutState = Cut::past;
    return false;
  }
};

_Unwind_Reason_Code seeFrame(_Unwind_Context* context, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  int exact = 0;
  const std::uintptr_t ip = _Unwind_GetIPInfo(context, &exact);
  if (ip == 0 || walk.total >= walkLimit) return _URC_END_OF_STACK;
  // The frame interrupted by a signal stands at `ip` itself; the frames
  // before it are the handler's.
  if (exact != 0 && walk.fromSignal) {
    walk.fromSignal = false;
    walk.restart();
    if (walk.placer != nullptr) walk.placer->restart();
  }
  if (walk.placer != nullptr) walk.placer->see(_Unwind_GetCFA(context), exact != 0 ? ip : ip - 1);
  if (walk.cutAt(context)) return _URC_NO_REASON;
  // A worker's frames end at the runtime's start of the thread; what
  // started it is the C library's.
  const std::uintptr_t start = _Unwind_GetRegionStart(context);
  if (start == workerEntryRoutine()) return _URC_END_OF_STACK;
  // The program's frames end at main, also where no name tells the C
  // library's start of the program (a stripped static program).
  if (start == platform::programStartRoutine()) {
    // The frame it called is its own routine that calls main, unless it is
    // one of the program's initialisers.
    if (platform::mainCalledThroughOwnRoutine && !platform::isInitialiser(walk.pendingRoutine)) {
      walk.pending = 0;
    }
    return _URC_END_OF_STACK;
  }
  // Any other frame returns to `ip`: its call is the byte before.
  const std::uintptr_t address = exact != 0 ? ip : ip - 1;
  if (address == walk.startCall) {
    walk.restart();
    walk.startCall = 0;
  }
  walk.keep(address, start);
  return _URC_NO_REASON;
}

std::size_t walkStack(StackSink& sink, bool fromSignal, std::span<const std::uintptr_t> cut = {},
                      std::uintptr_t startCall = 0, ChainPlacer* placer = nullptr) noexcept {
  if (!platform::unwinderFinds(reinterpret_cast<const void*>(&seeFrame))) return 0;
  Walk walk{sink, placer, fromSignal, cut};
  walk.startCall = startCall;
  _Unwind_Backtrace(seeFrame, &walk);
  walk.flush();
  return walk.total;
}

/// The innermost frames, then a ring of the outermost ones.
class FixedSink final : public StackSink {
 public:
  explicit FixedSink(std::uintptr_t* inner) : inner_(inner), outer_(inner + rawInnerCapacity) {}

  void keep(std::uintptr_t address) override {
    if (innerCount_ < rawInnerCapacity) {
      inner_[innerCount_++] = address;
    } else {
      outer_[outerSeen_++ % rawOuterCapacity] = address;
    }
  }
  void restart() override { innerCount_ = outerSeen_ = 0; }

  /// Puts the ring in stack order; returns the outer count.
  std::size_t finish() {
    const std::size_t count = std::min(outerSeen_, rawOuterCapacity);
    if (outerSeen_ > rawOuterCapacity) {
      std::rotate(outer_, outer_ + outerSeen_ % rawOuterCapacity, outer_ + rawOuterCapacity);
    }
    return count;
  }
  [[nodiscard]] std::size_t innerCount() const { return innerCount_; }

 private:
  std::uintptr_t* inner_;
  std::uintptr_t* outer_;
  std::size_t innerCount_ = 0;
  std::size_t outerSeen_ = 0;
};

class VectorSink final : public StackSink {
 public:
  explicit VectorSink(std::vector<std::uintptr_t>& out) : out_(out), start_(out.size()) {}
  void keep(std::uintptr_t address) override { out_.push_back(address); }
  void restart() override { out_.resize(start_); }

 private:
  std::vector<std::uintptr_t>& out_;
  std::size_t start_;
};

/// Writes the header's chain count and flags and the chain, its positions
/// 0; returns the words used.
std::size_t copyChain(std::uintptr_t* out) noexcept {
  const std::size_t count = frameCount();
  out[0] = count;
  out[4] = (onWorkerThread() ? rawWorkerFlag : 0) | unloads::unloadCount() << rawUnloadsShift;
  std::uintptr_t* next = out + rawHeaderWords;
  for (std::size_t i = 0; i < count; ++i) {
    *next++ = reinterpret_cast<std::uintptr_t>(frameAt(i).routine);
    *next++ = 0;
  }
  return rawHeaderWords + 2 * count;
}

}  // namespace

// The unwinder's look-up, where the unwinder has one (libgcc's and
// LLVM's do).
// NOLINTNEXTLINE(bugprone-reserved-identifier): the unwinder's name
extern "C" [[gnu::weak]] const void* _Unwind_Find_FDE(void* pc, platform::UnwindBases* bases);

// The C library's start of the program, as glibc names it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's name
extern "C" int __libc_start_main(...);

std::uintptr_t platform::programStartRoutine() noexcept {
  return reinterpret_cast<std::uintptr_t>(&__libc_start_main);
}

// The program's initialisers, where the linker marks them.
using Initialiser = void (*)();
// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name
extern "C" [[gnu::weak]] const Initialiser __preinit_array_start[];
// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name
extern "C" [[gnu::weak]] const Initialiser __preinit_array_end[];
// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name
extern "C" [[gnu::weak]] const Initialiser __init_array_start[];
// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's name
extern "C" [[gnu::weak]] const Initialiser __init_array_end[];

bool platform::isInitialiser(std::uintptr_t routine) noexcept {
  const auto among = [&](const Initialiser* begin, const Initialiser* end) {
    if (begin == nullptr || end == nullptr) return false;
    return std::any_of(begin, end, [&](Initialiser each) {
      return reinterpret_cast<std::uintptr_t>(each) == routine;
    });
  };
  return among(__preinit_array_start, __preinit_array_end) ||
         among(__init_array_start, __init_array_end);
}

bool platform::unwinderFinds(const void* code) noexcept {
  if (_Unwind_Find_FDE == nullptr) return true;
  UnwindBases bases{};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): only read
  return _Unwind_Find_FDE(const_cast<void*>(code), &bases) != nullptr;
}

bool RawTraceView::valid() const noexcept {
  if (words_.size() < rawHeaderWords) return false;
  return words_.size() == rawHeaderWords + 2 * words_[0] + words_[1] + words_[2];
}

std::size_t captureRawTrace(std::uintptr_t* out, bool fromSignal) noexcept {
  const std::size_t used = copyChain(out);
  ChainPlacer placer(out + rawHeaderWords, out[0]);
  FixedSink sink(out + used);
  out[3] = walkStack(sink, fromSignal, {}, 0, &placer);
  out[1] = sink.innerCount();
  out[2] = sink.finish();
  // Close the gap between the inner part and the outer one.
  std::copy_n(out + used + rawInnerCapacity, out[2], out + used + out[1]);
  return used + out[1] + out[2];
}

namespace {
void captureInto(std::vector<std::uintptr_t>& out, std::span<const std::uintptr_t> cut,
                 std::uintptr_t startCall) {
  std::vector<std::uintptr_t> chain(rawHeaderWords + 2 * frameCount());
  copyChain(chain.data());
  out = chain;
  // The stack too, always: it places the chain's frames, and it holds the
  // frames that the chain does not record (code built without the hooks),
  // which the naming merges in.
  ChainPlacer placer(chain.data() + rawHeaderWords, chain[0]);
  VectorSink sink(out);
  const std::size_t total = walkStack(sink, false, cut, startCall, &placer);
  std::copy(chain.begin(), chain.end(), out.begin());
  out[1] = out[3] = total;
  out[2] = 0;
}
}  // namespace

void captureRawTrace(std::vector<std::uintptr_t>& out, const void* caller) {
  captureInto(out, {}, caller != nullptr ? platform::callInto(caller) : 0);
}

void captureThrowTrace(std::vector<std::uintptr_t>& out,
                       std::span<const std::uintptr_t> throwRoutines) {
  captureInto(out, throwRoutines, 0);
}

void warmUpUnwinder() noexcept {
  struct Discard final : StackSink {
    void keep(std::uintptr_t /*address*/) override {}
    void restart() override {}
  } discard;
  walkStack(discard, false);
}

}  // namespace runtime::detail
