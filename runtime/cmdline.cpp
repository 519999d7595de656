#include "runtime/cmdline.hpp"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>

#include "runtime/exceptions.hpp"

namespace runtime {

namespace {

std::string_view lastPart(std::string_view path) noexcept {
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  return path;
}

/// Whether `path` names an open descriptor, which says nothing of the
/// program's name.
bool isDescriptorPath(std::string_view path) noexcept {
  for (const std::string_view folder : {"/proc/self/fd/", "/dev/fd/"}) {
    if (!path.starts_with(folder) || path.size() == folder.size()) continue;
    return path.substr(folder.size()).find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

/// The executable's own path as the kernel tells it, read once; empty when
/// it cannot be read.
std::string_view ownExecutable() noexcept {
  static std::array<char, PATH_MAX> path{};
  static const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  std::string_view own(path.data(), static_cast<std::size_t>(length));
  // A file removed after the start, or one that never had a name (memfd).
  if (own.ends_with(" (deleted)")) own.remove_suffix(std::string_view(" (deleted)").size());
  return own;
}

}  // namespace

std::string_view executableName(const char* argv0) noexcept {
  const std::string_view path = argv0 != nullptr ? argv0 : "";
  if (isDescriptorPath(path)) {
    if (const std::string_view own = ownExecutable(); !own.empty()) return lastPart(own);
  }
  return lastPart(path);
}

int paramCount() noexcept {
  return cmdCount > 0 ? cmdCount - 1 : 0;
}

std::string paramStr(int i) {
  // With `cmdCount` 3, asking for 3 raises "index 3 not in 0 .. 2".
  if (i < 0 || i >= cmdCount) raiseIndexError2(i, static_cast<std::int64_t>(cmdCount) - 1);
  return cmdLine[i];
}

}  // namespace runtime
