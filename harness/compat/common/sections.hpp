// Sections (Catch2's SECTION, doctest's SUBCASE) and generators (GENERATE):
// a test body runs from the top once for each leaf section and each
// generated value. Each run enters at most one new section per level; a
// fatal failure ends only the run it happens in.
#pragma once

#include <functional>

#include "harness/compat/common/section_scope.hpp"  // IWYU pragma: export

namespace unittest::compat {

/// Runs `body` until every section in it has run; a failure's lines name the
/// sections of its run.
void runSections(const std::function<void()>& body);

}  // namespace unittest::compat
