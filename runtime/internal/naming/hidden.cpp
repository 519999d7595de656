#include "runtime/internal/naming/hidden.hpp"

#include <algorithm>
#include <initializer_list>

namespace runtime::detail::naming {

namespace {

template <class Prefixes>
bool startsWithAny(std::string_view name, const Prefixes& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  return startsWithAny<std::initializer_list<std::string_view>>(name, prefixes);
}

}  // namespace

HiddenFrames& hiddenFrames() {
  static HiddenFrames hidden;
  return hidden;
}

bool isHiddenRoutine(std::string_view name) {
  return startsWithAny(name, hiddenFrames().routines);
}

bool isHiddenFile(std::string_view file) {
  // A folder of ours as the repository has it, as a consumer's build sees
  // it ("options/..."), or installed (".../include/options/...").
  return std::any_of(
      hiddenFrames().folders.begin(), hiddenFrames().folders.end(), [&](const std::string& folder) {
        return file.starts_with(folder) || file.starts_with("options/" + folder) ||
               file.find("/options/" + folder) != std::string_view::npos ||
               file.find("/include/" + folder) != std::string_view::npos;
      });
}

bool isStandardLibrary(std::string_view name) {
  return startsWithAny(name, {"std::", "__gnu_cxx::", "__cxxabiv1::"});
}

bool isOutsideMain(std::string_view name) {
  return name == "exit" || startsWithAny(name, {"_GLOBAL__sub_I_", "__static_initialization"});
}

bool isProgramStart(std::string_view name, std::string_view file) {
  return name == "_start" || name.starts_with("__libc_start") ||
         (name.starts_with("0x") && file.starts_with("libc."));
}

}  // namespace runtime::detail::naming
