#include "harness/default_reporters.hpp"

#include "harness/console.hpp"
#include "harness/junit.hpp"
#include "harness/run_summary.hpp"
#include "harness/settings.hpp"
#include "runtime/trace.hpp"

namespace unittest {

namespace {

/// The reporter of a listing, whose standard output is the listing alone:
/// a failure while listing (a check in a suite body) shows on standard error.
class ListingFailures : public OutputFormatter {
 public:
  void failureOccurred(const std::vector<std::string>& checkpoints,
                       const std::string& stackTrace) override {
    std::string text = stackTrace;
    for (const std::string& line : checkpoints) text += line + "\n";
    runtime::writeError(text);
  }
};

}  // namespace

std::vector<std::unique_ptr<OutputFormatter>> defaultFormatters(const Settings& settings,
                                                                const std::string& programName,
                                                                const std::string& reportName) {
  std::vector<std::unique_ptr<OutputFormatter>> reporters;
  if (settings.listTests) {
    // The listing is the whole output: no header, no result lines.
    reporters.push_back(std::make_unique<ListingFailures>());
    return reporters;
  }
  reporters.push_back(consoleFormatterFor(settings));
  if (auto summary = runSummaryFor(settings.commandLine)) reporters.push_back(std::move(summary));
  if (settings.junitPathEmpty) {
    reporters.push_back(std::make_unique<JUnitOutputFormatter>(std::string(), programName));
  } else if (!settings.junitPath.empty()) {
    JUnitFileOptions options;
    options.inFolder = settings.junitPath.ends_with('/');
    // One CTest test: its report holds it as unfinished until it ends.
    const auto& filters = settings.commandLine.filters;
    if (settings.exactFilters && filters.size() == 1) options.onlyTest = filters.front();
    reporters.push_back(std::make_unique<JUnitOutputFormatter>(
        junitFilePath(settings.junitPath, reportName), programName, std::move(options)));
  }
  return reporters;
}

}  // namespace unittest
