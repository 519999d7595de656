// What the test frame and the failure step know of sections and scoped
// context.
#pragma once

#include <string>
#include <vector>

namespace unittest::detail {

/// A test starts with no section run yet.
void startSections();
/// "In section: outer / inner" for a failure inside sections (or in those
/// that an exception has just left), else empty.
[[nodiscard]] std::string sectionLine();
/// The lines of the context in scope in this thread, outermost first.
void appendContextLines(std::vector<std::string>& lines);
/// Hands a warning's texts to the reporters of the running test.
void announceWarning(const std::vector<std::string>& texts);

}  // namespace unittest::detail
