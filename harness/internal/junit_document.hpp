// The JUnit report's document, written from its image: the report as the
// run goes, kept rendered in texts that stay readable while they grow, so
// that a fatal stop writes it from a signal handler, without a lock and
// without the heap. The reporter (junit.cpp) keeps the image; the document
// is written through the XML writer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/internal/report_file.hpp"
#include "harness/internal/stable_text.hpp"
#include "harness/reporter.hpp"

namespace unittest::detail {

/// One suite of the report: what a fatal stop writes from, so it is kept
/// rendered, in texts that stay readable while they grow. Freed with its
/// report's image alone.
struct SuiteImage {
  std::string nameXml;
  std::string timestamp;
  std::int64_t started = 0;
  std::atomic<std::int64_t> nanoseconds{-1};  ///< -1 while it runs
  StableText cases;                           ///< the <testcase> elements of ended tests
  std::atomic<std::size_t> tests{0};
  std::atomic<std::size_t> failures{0};
  std::atomic<std::size_t> errors{0};
  std::atomic<std::size_t> skipped{0};
  std::atomic<SuiteImage*> next{nullptr};
};

/// The report as the run goes, for the formatter's own writes and for those
/// of a stop, which reads it without a lock and without the heap.
struct JUnitImage {
  std::string path;
  std::string programNameXml;
  std::atomic<SuiteImage*> first{nullptr};
  SuiteImage* last = nullptr;
  std::vector<SuiteImage*> open;  ///< innermost last; ordinary code only
  /// The running test: its suite (null between tests), name and failures.
  std::atomic<SuiteImage*> runningIn{nullptr};
  StableText runningName;
  StableText runningFailures;
  std::atomic<bool> runningErred{false};
  std::int64_t runningStarted = 0;
  /// Where a stop outside any test shows, and under which names.
  std::string stopSuiteXml;
  std::string stopTestXml = "(outside any test)";
  std::atomic<bool> ended{false};

  JUnitImage() = default;
  JUnitImage(const JUnitImage&) = delete;
  JUnitImage& operator=(const JUnitImage&) = delete;
  ~JUnitImage() {
    for (SuiteImage* suite = first.load(); suite != nullptr;) {
      SuiteImage* next = suite->next.load();
      delete suite;  // NOLINT(cppcoreguidelines-owning-memory)
      suite = next;
    }
  }
};

/// How a report ends the running test, or the run outside any test.
struct Ending {
  enum class Kind { none, aborted, stopped } kind = Kind::none;
  std::string_view how = {};  ///< for `stopped`: how the process ended
};

/// The document of `image`, as a report file's text: what a stop writes,
/// with write(2) alone.
class DocumentText final : public ReportText {
 public:
  DocumentText(const JUnitImage& image, Ending ending) noexcept : image_(image), ending_(ending) {}
  void writeTo(ReportSink& sink) const noexcept override;

 private:
  const JUnitImage& image_;
  Ending ending_;
};

/// The document of `image`, as a text.
[[nodiscard]] std::string documentText(const JUnitImage& image, Ending ending);

/// One <failure> or <error> element, as a test's failures keep it.
[[nodiscard]] std::string failureElement(bool error, std::string_view message,
                                         std::string_view type, std::string_view text);

/// The <testcase> element of an ended test of `suite`, with `failures`, its
/// elements; a `result` of null is a case of its own that failed.
[[nodiscard]] std::string caseElement(const SuiteImage& suite, std::string_view name,
                                      std::int64_t nanoseconds, const TestResult* result,
                                      std::string_view failures);

/// The monotonic clock, in nanoseconds: the report's times.
[[nodiscard]] std::int64_t monotonicNow() noexcept;

}  // namespace unittest::detail
