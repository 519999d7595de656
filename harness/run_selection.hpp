// The selection of one run: the filters asked for each test, the shard,
// the listing and the exact filters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/selection.hpp"

namespace unittest {

struct Settings;

/// This thread's filters; empty until `ensureInitialized` reads them.
extern thread_local std::optional<FilterSet> testsFilters;

/// Whether the test runs: no filter was given, or one of them selects it,
/// no --exclude filter selects it, and its tags are as --tag and
/// --exclude-tag ask.
[[nodiscard]] bool shouldRun(std::string_view suiteName, std::string_view testName);

/// The seed of a shuffled run (--shuffle, --seed), else nothing.
[[nodiscard]] std::optional<std::uint64_t> shuffleSeed();
/// How often the registered suites run (--repeat), 1 by default.
[[nodiscard]] long repeatCount();

namespace detail {
/// Follows the listing, exact-filter and shard settings of `settings`,
/// which outlive the run; touches the shard status file. Wrong shard variables end the process with
/// status 1 after a line on standard error, as does a wrong command line;
/// --help ends it with status 0 after the help text.
void configureSelection(const Settings& settings);
/// The tags of the test that is beginning in this thread, which the tag
/// options select by: set by its `tagged` frame for its start.
[[nodiscard]] std::span<const std::string_view>& beginningTestTags() noexcept;
/// For a test that the filters select: whether this process runs it, that
/// is, it falls in the shard and the run is no listing (which prints it).
[[nodiscard]] bool runsHere(std::string_view suiteName, std::string_view testName);
/// With exact filters: writes a line on standard error for each filter that
/// named no test, and answers those filters.
[[nodiscard]] std::vector<std::string> unmatchedExactFilters();
/// Whether a test of this suite and name has begun before in this run:
/// two tests of one name would be one to CTest, to a filter and to a report.
[[nodiscard]] bool namedBefore(std::string_view suiteName, std::string_view testName);
/// Forgets the names of the tests begun so far, for a run that repeats them.
void forgetTestNames();
/// After a listing in which a failure was reported: says on standard error
/// that the listing failed.
void tellFailedListing(int programResult);
/// When filters were given (not exact ones) and selected no test, and the
/// run is no listing: says so on standard error, naming them.
void tellEmptySelection();
}  // namespace detail

}  // namespace unittest
