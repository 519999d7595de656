#include "runtime/internal/unloaded_modules.hpp"

#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace runtime::detail::unloads {

namespace {

/// One loaded segment of a module, in a list. Plain C memory: the hook is
/// in every program that shows traces, and stays small there.
struct Segment {
  std::uintptr_t start;
  std::uintptr_t end;
  std::uintptr_t bias;
  char* path;
  std::uintptr_t unloadedAt;  ///< the count its unload made; 0 while loaded
  Segment* next;
};

std::atomic<std::uintptr_t> unloads{0};
std::uintptr_t namedAsOf = 0;
/// The unloaded segments, the latest unload first.
Segment* unloaded = nullptr;

// Recursive: a module's destructors, which its unload runs, may close
// modules and name traces.
std::recursive_mutex& recordsLock() {
  static std::recursive_mutex lock;
  return lock;
}

void freeSegments(Segment* list) {
  while (list != nullptr) {
    Segment* const next = list->next;
    std::free(list->path);
    std::free(list);
    list = next;
  }
}

/// Adds the loaded segments of a module to the list at `out`; without
/// memory, fewer of them.
int addSegments(dl_phdr_info* info, std::size_t /*size*/, void* out) {
  auto*& list = *static_cast<Segment**>(out);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    auto* const segment = static_cast<Segment*>(std::malloc(sizeof(Segment)));
    char* const path = strdup(info->dlpi_name != nullptr ? info->dlpi_name : "");
    if (segment == nullptr || path == nullptr) {
      std::free(segment);
      std::free(path);
      return 1;
    }
    const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
    *segment = {start, start + header.p_memsz, info->dlpi_addr, path, 0, list};
    list = segment;
  }
  return 0;
}

Segment* loadedSegments() {
  Segment* list = nullptr;
  dl_iterate_phdr(addSegments, &list);
  return list;
}

bool sameSegment(const Segment& one, const Segment& other) {
  return one.start == other.start && one.end == other.end && one.bias == other.bias &&
         std::strcmp(one.path, other.path) == 0;
}

bool listed(const Segment& segment, const Segment* list) {
  for (; list != nullptr; list = list->next) {
    if (sameSegment(segment, *list)) return true;
  }
  return false;
}

/// Keeps the segments of `before` that are no longer loaded; frees the rest.
void recordUnloaded(Segment* before) {
  Segment* const after = loadedSegments();
  const std::uintptr_t count = unloads.load(std::memory_order_relaxed) + 1;
  bool any = false;
  while (before != nullptr) {
    Segment* const next = before->next;
    if (listed(*before, after)) {
      before->next = nullptr;
      freeSegments(before);
    } else {
      before->unloadedAt = count;
      before->next = unloaded;
      unloaded = before;
      any = true;
    }
    before = next;
  }
  freeSegments(after);
  if (any) unloads.store(count, std::memory_order_release);
}

}  // namespace

int closeRecorded(void* handle, int (*next)(void*)) {
  const std::lock_guard<std::recursive_mutex> hold(recordsLock());
  Segment* const before = loadedSegments();
  const int failed = next(handle);
  if (failed == 0) {
    recordUnloaded(before);
  } else {
    freeSegments(before);
  }
  return failed;
}

std::uintptr_t unloadCount() noexcept {
  return unloads.load(std::memory_order_relaxed);
}

void nameAsOf(std::uintptr_t count) noexcept {
  namedAsOf = count;
}

bool closedModuleAt(std::uintptr_t address, ClosedModule& found) noexcept {
  if (namedAsOf == unloadCount()) return false;
  const std::lock_guard<std::recursive_mutex> hold(recordsLock());
  // The first unload after the trace's moment is of the module that held
  // the address then; later ones were loaded there after it.
  const Segment* first = nullptr;
  for (const Segment* segment = unloaded; segment != nullptr; segment = segment->next) {
    if (segment->unloadedAt > namedAsOf && address >= segment->start && address < segment->end) {
      first = segment;
    }
  }
  if (first != nullptr) found = {first->path, first->bias};
  return first != nullptr;
}

}  // namespace runtime::detail::unloads
