#include "harness/default_reporters.hpp"

#include "harness/console.hpp"
#include "harness/junit.hpp"
#include "harness/settings.hpp"
#include "runtime/cmdline.hpp"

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
  if (settings.junitPathEmpty) {
    reporters.push_back(std::make_unique<JUnitOutputFormatter>(std::string(), programName));
  } else if (!settings.junitPath.empty()) {
    JUnitFileOptions options;
    options.inFolder = settings.junitPath.ends_with('/');
    // One CTest test: its report holds it as unfinished until it ends.
    if (settings.exactFilters && runtime::paramCount() == 1) options.onlyTest = runtime::cmdLine[1];
    reporters.push_back(std::make_unique<JUnitOutputFormatter>(
        junitFilePath(settings.junitPath, reportName), programName, std::move(options)));
  }
  return reporters;
}

}  // namespace unittest
