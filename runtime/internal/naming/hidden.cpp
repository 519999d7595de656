/*
 * Decides from a frame's routine name or source file whether a trace leaves it out, and recognises
 * routines of the standard library and of the program's start and exit. Name tests are mostly
 * prefix matches through startsWithAny, while file tests go through isInFolder, which looks for a
 * folder at the start of a path and behind known parent folders. The built-in prefixes are joined
 * by the lists in one process-wide HiddenFrames, handed out by mutable reference and read here
 * without a lock, so those lists must be filled before other threads test frames.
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

bool startsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  // The template argument is spelled out because a plain call would pick this non-template
  // overload again and recurse without end.
  return startsWithAny<std::initializer_list<std::string_view>>(name, prefixes);
}

constinit HiddenFrames hidden;

/// Whether `folder` follows `marker` somewhere in `file`.
bool followsSomewhere(std::string_view file, std::string_view marker, std::string_view folder) {
  // The search resumes one character on, not past the marker, since two markers may share a slash:
  // in "/include/include/runtime/x.hpp" the second "/include/" starts at 8, on the first one's
  // last character, and only it is followed by "runtime/".
  for (std::size_t at = file.find(marker); at != std::string_view::npos;
       at = file.find(marker, at + 1)) {
    if (file.substr(at + marker.size()).starts_with(folder)) return true;
  }
  return false;
}

/// Whether `file` is in `folder` of ours as the repository has it, as a
/// consumer's build sees it ("options/..."), or installed
/// (".../include/options/..."). Allocates nothing: every frame of every
/// trace asks.
bool isInFolder(std::string_view file, std::string_view folder) {
  constexpr std::string_view ours = "options/";
  return file.starts_with(folder) ||
         (file.starts_with(ours) && file.substr(ours.size()).starts_with(folder)) ||
         followsSomewhere(file, "/options/", folder) || followsSomewhere(file, "/include/", folder);
}

}  // namespace

HiddenFrames& hiddenFrames() noexcept {
  return hidden;
}

bool isHiddenRoutine(std::string_view name) {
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
  // A name that starts with "0x" is an address with no routine name, so the file has to show that
  // the frame lies in the C library, as "libc.so.6" does.
  return name == "_start" || name.starts_with("__libc_start") ||
         (name.starts_with("0x") && file.starts_with("libc."));
}

}  // namespace runtime::detail::naming
