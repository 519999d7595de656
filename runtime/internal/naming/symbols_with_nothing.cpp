// The naming back end without a debug library: modules and symbols from
// the loader's records (dynamic symbols alone), no routines or lines.
#include <dlfcn.h>
#include <link.h>

#include "runtime/internal/naming/backend.hpp"
#include "runtime/internal/unloaded_modules.hpp"

namespace runtime::detail::naming {

namespace {

/// The loader's record of `address`'s module and symbol; false when none.
template <class Record>
bool loaderRecord(std::uintptr_t address, Dl_info& info, Record*& record, int which) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a code address of the program
  return dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&record),
                 which) != 0;
}

}  // namespace

void useModules(const std::vector<LoadedModule>& /*modules*/) {}

bool moduleAt(std::uintptr_t address, Module& module) {
  // A module unloaded since the trace was taken, as it was.
  if (unloads::ClosedModule closed; unloads::closedModuleAt(address, closed)) {
    module = {closed.path, closed.bias, false};
    return true;
  }
  Dl_info info{};
  link_map* loaded = nullptr;
  if (!loaderRecord(address, info, loaded, RTLD_DL_LINKMAP) || info.dli_fname == nullptr) {
    return false;
  }
  module = {info.dli_fname, loaded != nullptr ? loaded->l_addr : 0,
            isSystemLibrary(info.dli_fname)};
  return true;
}

bool symbolAt(std::uintptr_t address, Symbol& symbol) {
  if (unloads::ClosedModule closed; unloads::closedModuleAt(address, closed)) return false;
  Dl_info info{};
  ElfW(Sym)* entry = nullptr;
  if (!loaderRecord(address, info, entry, RTLD_DL_SYMENT) || info.dli_sname == nullptr) {
    return false;
  }
  symbol = {info.dli_sname, reinterpret_cast<std::uintptr_t>(info.dli_saddr),
            entry != nullptr ? entry->st_size : 0};
  return true;
}

std::optional<std::vector<Place>> placesAt(std::uintptr_t /*address*/) {
  return std::vector<Place>{};
}

}  // namespace runtime::detail::naming
