// The reporters that a run registers when the program registered none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "harness/reporter.hpp"

namespace unittest {

struct Settings;

/// The reporters that `settings` ask for: the console reporter and, with a
/// JUnit path, the JUnit reporter, whose document `programName` names and
/// whose file in a folder is "<reportName>.xml"; a silent one alone for a
/// listing.
[[nodiscard]] std::vector<std::unique_ptr<OutputFormatter>> defaultFormatters(
    const Settings& settings, const std::string& programName, const std::string& reportName);

}  // namespace unittest
