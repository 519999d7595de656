/*
 * Sorts routine names and source files by matching their text, so that the symbolizer can drop
 * frames or find where the program's body ends. Names must come demangled for "std::" or
 * "runtime::" to match.
 */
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

// A braced list cannot deduce the template's parameter, hence this overload; the explicit template
// argument keeps the call from choosing this overload again and recursing forever.
bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  return startsWithAny<std::initializer_list<std::string_view>>(name, prefixes);
}

constinit HiddenFrames hidden;

/// Whether `file` is in `folder` of ours as the repository has it, as a
/// consumer's build sees it ("options/..."), or installed
/// (".../include/options/...").
bool isInFolder(std::string_view file, std::string_view folder) {
  // A folder needs its trailing slash: "runtime/" does not match "runtime_tests/a.cpp", but
  // "runtime" would.
  const std::string within(folder);
  return file.starts_with(within) || file.starts_with("options/" + within) ||
         file.find("/options/" + within) != std::string_view::npos ||
         file.find("/include/" + within) != std::string_view::npos;
}

}  // namespace

HiddenFrames& hiddenFrames() noexcept {
  return hidden;
}

bool isHiddenRoutine(std::string_view name) {
  // An empty string among the registered prefixes would hide every routine.
  return startsWithAny(name, {"runtime::", "__cxa_throw", "__cyg_profile_func"}) ||
         startsWithAny(name, hidden.routines);
}

bool isHiddenFile(std::string_view file) {
  return isInFolder(file, "runtime/") ||
         std::any_of(hidden.folders.begin(), hidden.folders.end(),
                     [&](const std::string& folder) { return isInFolder(file, folder); });
}

bool isStandardLibrary(std::string_view name) {
  return startsWithAny(name, {"std::", "__gnu_cxx::", "__cxxabiv1::"});
}

bool isOutsideMain(std::string_view name) {
  return name == "exit" || startsWithAny(name, {"_GLOBAL__sub_I_", "__static_initialization"});
}

bool isProgramStart(std::string_view name, std::string_view file) {
  // An unnamed routine comes as a hex offset with its module's file name: "0x29d90" in "libc.so.6"
  // matches.
  return name == "_start" || name.starts_with("__libc_start") ||
         (name.starts_with("0x") && file.starts_with("libc."));
}

}  // namespace runtime::detail::naming
