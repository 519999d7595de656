// Landing a report file without harming anything else: a path that is not
// a regular file (a device, a pipe, a symbolic link) is written through; a
// regular one is replaced at once by a temporary file made beside it with
// O_EXCL and O_NOFOLLOW, so a link planted at a guessed name is never
// followed. System calls alone: a fatal stop lands its report this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unittest::detail {

/// Buffered writes to a descriptor with write(2) alone.
class ReportSink {
 public:
  explicit ReportSink(int descriptor) noexcept : descriptor_(descriptor) {}
  void append(std::string_view text) noexcept;
  /// Writes what is buffered; false when any write failed.
  [[nodiscard]] bool finish() noexcept;

 private:
  void flush() noexcept;

  int descriptor_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char buffer_[4096];
};

/// Writes a report's whole text into a sink.
class ReportText {
 public:
  virtual void writeTo(ReportSink& sink) const noexcept = 0;

 protected:
  ReportText() = default;
  ReportText(const ReportText&) = default;
  ReportText& operator=(const ReportText&) = default;
  ~ReportText() = default;
};

/// Writes `text` to `path`; false when it could not. With `keep`, the file
/// of a replaced report stays open, locked (flock), in `*keep`: the claim of
/// a process on its report's name (claimReport).
[[nodiscard]] bool landReport(const char* path, const ReportText& text,
                              int* keep = nullptr) noexcept;

/// Makes the folders that lead to the report at `reportPath`, where missing.
void makeReportFolder(const std::string& reportPath);

/// Leaves no report at `path`, when a regular file is there (a device, a
/// pipe or a link is never touched): removed, or emptied when `claimed`
/// (claimReport), which keeps the name; an empty file reads as no report.
void clearReport(const char* path, bool claimed) noexcept;

/// The name of the first free `<stem>[.N].xml` in the folder that `stem`
/// starts with, created empty (when missing) and locked in `*claim` for the
/// life of the process: two live processes never claim one name, while a
/// name that an earlier run left is taken again. Empty when none could be
/// made, with `*claim` -1.
[[nodiscard]] std::string claimReport(std::string_view stem, int* claim);

}  // namespace unittest::detail
