#include "harness/internal/report_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace unittest::detail {

namespace {

bool writeAll(int descriptor, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

/// Room for a path and the temporary's name beside it.
constexpr std::size_t pathRoom = PATH_MAX + 64;

/// A name built in a buffer of its own, without the heap; false once a
/// piece did not fit.
class NameText {
 public:
  explicit NameText(char (&buffer)[pathRoom]) noexcept : buffer_(buffer) {}
  void append(std::string_view piece) noexcept {
    fits_ = fits_ && piece.size() < pathRoom - used_;
    if (!fits_) return;
    std::memcpy(buffer_ + used_, piece.data(), piece.size());
    used_ += piece.size();
    buffer_[used_] = '\0';
  }
  /// In lower-case hexadecimal digits; `to_chars` neither allocates nor
  /// reads the locale, so a stop handler may call it.
  void appendHex(std::uint64_t value) noexcept {
    char digits[2 * sizeof value];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  [[nodiscard]] bool fits() const noexcept { return fits_; }

 private:
  char* buffer_;
  std::size_t used_ = 0;
  bool fits_ = true;
};

/// "<folder>/.<file>.<pid>-<n>.tmp": hidden, so that a reader collecting
/// the folder's "*.xml" never takes it for a report.
bool temporaryName(const char* path, unsigned attempt, char (&name)[pathRoom]) noexcept {
  const std::string_view whole(path);
  const std::size_t slash = whole.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : whole.substr(0, slash + 1);
  const std::string_view file = whole.substr(folder.size());
  NameText text(name);
  text.append(folder);
  text.append(".");
  text.append(file);
  text.append(".");
  text.appendHex(static_cast<std::uint64_t>(::getpid()));
  text.append("-");
  text.appendHex(attempt);
  text.append(".tmp");
  return text.fits();
}

bool writeText(int descriptor, const ReportText& text) noexcept {
  ReportSink sink(descriptor);
  text.writeTo(sink);
  return sink.finish();
}

/// A device, a pipe or whatever a link leads to: written through.
bool writeThrough(const char* path, const ReportText& text) noexcept {
  const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return false;
  const bool written = writeText(descriptor, text);
  return ::close(descriptor) == 0 && written;
}

bool replaceAtOnce(const char* path, const ReportText& text, int* keep) noexcept {
  char temporary[pathRoom];
  int descriptor = -1;
  for (unsigned attempt = 0; descriptor < 0 && attempt < 64; ++attempt) {
    if (!temporaryName(path, attempt, temporary)) return false;
    descriptor =
        ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0 && errno != EEXIST) return false;
  }
  if (descriptor < 0) return false;
  // Locked before it takes the name, so that the name is never unclaimed.
  if (keep != nullptr) ::flock(descriptor, LOCK_EX | LOCK_NB);
  bool landed = writeText(descriptor, text);
  landed = keep != nullptr ? landed : ::close(descriptor) == 0 && landed;
  landed = landed && ::rename(temporary, path) == 0;
  if (!landed) {
    ::unlink(temporary);
    if (keep != nullptr) ::close(descriptor);
    return false;
  }
  if (keep != nullptr) {
    if (*keep >= 0) ::close(*keep);
    *keep = descriptor;
  }
  return true;
}

}  // namespace

void ReportSink::flush() noexcept {
  if (used_ > 0 && !failed_) failed_ = !writeAll(descriptor_, buffer_, used_);
  used_ = 0;
}

void ReportSink::append(std::string_view text) noexcept {
  while (!text.empty()) {
    if (used_ == sizeof buffer_) flush();
    const std::size_t taken = std::min(text.size(), sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, text.data(), taken);
    used_ += taken;
    text.remove_prefix(taken);
  }
}

bool ReportSink::finish() noexcept {
  flush();
  return !failed_;
}

void makeReportFolder(const std::string& reportPath) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path{reportPath}.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

void clearReport(const char* path, bool claimed) noexcept {
  struct stat status {};
  if (::lstat(path, &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (claimed) {
    (void)::truncate(path, 0);
    return;
  }
  ::unlink(path);
}

bool landReport(const char* path, const ReportText& text, int* keep) noexcept {
  if (path[0] == '\0') return false;
  struct stat status {};
  if (::lstat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
    // A folder given without its "/" is no report to replace.
    struct stat target {};
    if (::stat(path, &target) == 0 && S_ISDIR(target.st_mode)) return false;
    return writeThrough(path, text);
  }
  return replaceAtOnce(path, text, keep);
}

namespace {

/// Whether `descriptor`, locked, is still the file at `name`: its owner may
/// have replaced it between the open and the lock.
bool stillNamed(int descriptor, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

std::string claimReport(std::string_view stem, int* claim) {
  *claim = -1;
  for (unsigned number = 1; number < 10000; ++number) {
    std::string name(stem);
    if (number > 1) name += "." + std::to_string(number);
    name += ".xml";
    const int descriptor = ::open(
        name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0) {
      // A name that is no regular file (a link, a device) belongs to someone else.
      if (errno == ELOOP || errno == ENXIO) continue;
      return {};
    }
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
      if (stillNamed(descriptor, name)) {
        *claim = descriptor;
        return name;
      }
      --number;  // taken over meanwhile: this number again
    }
    ::close(descriptor);
  }
  return {};
}

}  // namespace unittest::detail
