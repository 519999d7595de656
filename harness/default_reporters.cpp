#include "harness/default_reporters.hpp"

#include "harness/console.hpp"
#include "harness/junit.hpp"
#include "harness/run_summary.hpp"
#include "harness/settings.hpp"

namespace unittest {

std::vector<std::unique_ptr<OutputFormatter>> defaultFormatters(const Settings& settings,
                                                                const std::string& programName,
                                                                const std::string& reportName) {
  std::vector<std::unique_ptr<OutputFormatter>> reporters;
  if (settings.listTests) {
    // The listing is the whole output: no header, no result lines.
    reporters.push_back(std::make_unique<OutputFormatter>());
    return reporters;
  }
  reporters.push_back(consoleFormatterFor(settings));
  if (auto summary = runSummaryFor(settings.commandLine)) reporters.push_back(std::move(summary));
  if (!settings.junitPath.empty()) {
    reporters.push_back(std::make_unique<JUnitOutputFormatter>(
        junitFilePath(settings.junitPath, reportName), programName));
  }
  return reporters;
}

}  // namespace unittest
