/*
 * Decides for each test whether this process runs it, and reports on standard error when filters
 * named nothing. configureSelection resets the thread's selection and ties it to the settings;
 * before that, no tag, exclusion or shard applies. For a beginning test, shouldRun asks tags,
 * filters and exclusions, then runsHere numbers the selected test and applies shard and listing.
 * The count and matches these calls leave behind feed tellEmptySelection and unmatchedExactFilters
 * when the run ends.
 */
#include "harness/run_selection.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "harness/command_line.hpp"
#include "harness/internal/unfinished_run.hpp"
#include "harness/selection.hpp"
#include "harness/settings.hpp"
#include "runtime/trace.hpp"

namespace unittest {

thread_local std::optional<FilterSet> testsFilters;

namespace {

/// What the selection of this thread's filters has seen so far, and the
/// settings it follows (none until the filters are read).
struct Selection {
  const Settings* settings = nullptr;
  long selected = 0;   ///< tests selected so far, over every suite
  TextSet matched;     ///< exact filters that named a test
  FilterSet excluded;  ///< --exclude
  std::optional<std::uint64_t> seed;
  [[nodiscard]] bool listing() const { return settings != nullptr && settings->listTests; }
  [[nodiscard]] bool exact() const { return settings != nullptr && settings->exactFilters; }
};

thread_local Selection selection;
thread_local std::span<const std::string_view> beginningTags;

/// The listed names of the tests begun so far, in any thread.
const FilterSet* givenFilters() {
  return testsFilters ? &*testsFilters : nullptr;
}

TextSet& begunTests() {
  static TextSet names;
  return names;
}

// Append mode creates a missing file and keeps the content of an existing one. A failure is
// reported but does not stop the run.
void touch(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "a")) {
    std::fclose(file);
    return;
  }
  runtime::writeError("Error: cannot create the shard status file " + path + "\n");
}

// An error goes before --help when both are present. The help text ends the process with status 0
// only if it could be flushed, otherwise with 1.
void stopOnCommandLine(const CommandLine& line) {
  if (!line.error.empty()) {
    runtime::writeError("Error: " + line.error + "\n");
    detail::runEnded(false);
    std::exit(1);
  }
  if (!line.help) return;
  const std::string_view help = commandLineHelp();
  std::fwrite(help.data(), 1, help.size(), stdout);
  detail::runEnded(true);
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

bool hasTagOf(const std::vector<std::string_view>& wanted) {
  for (const std::string_view tag : detail::beginningTestTags())
    if (std::find(wanted.begin(), wanted.end(), tag) != wanted.end()) return true;
  return false;
}

bool tagsSelect() {
  if (selection.settings == nullptr) return true;
  const CommandLine& line = selection.settings->commandLine;
  // hasTagOf answers false for an empty list, so a run without --tag needs its own test to admit
  // every test. An excluded tag wins: a test with both a wanted and an excluded tag does not run.
  return (line.tags.empty() || hasTagOf(line.tags)) && !hasTagOf(line.excludedTags);
}

bool filtersSelect(std::string_view suiteName, std::string_view testName) {
  const FilterSet* filters = givenFilters();
  if (filters == nullptr || filters->empty()) return true;
  if (!selection.exact()) return filters->selects(suiteName, testName);
  std::string name = listedName(suiteName, testName);
  if (!filters->contains(name)) return false;
  // Recorded before shouldRun asks the exclusions, so an exact filter whose test --exclude drops
  // still counts as having named one.
  selection.matched.insert(std::move(name));
  return true;
}

}  // namespace

bool shouldRun(std::string_view suiteName, std::string_view testName) {
  if (!tagsSelect() || !filtersSelect(suiteName, testName)) return false;
  return selection.excluded.empty() || !selection.excluded.selects(suiteName, testName);
}

std::optional<std::uint64_t> shuffleSeed() {
  return selection.seed;
}

long repeatCount() {
  return selection.settings != nullptr ? selection.settings->commandLine.repeat : 1;
}

namespace detail {

void configureSelection(const Settings& settings) {
  if (!settings.shardError.empty()) {
    runtime::writeError("Error: " + settings.shardError + "\n");
    runEnded(false);
    std::exit(1);
  }
  stopOnCommandLine(settings.commandLine);
  // Keeps the address of the settings, not a copy. This must come before the exclusions and the
  // seed are filled in below, since it empties both.
  selection = Selection{&settings, 0, {}, {}, {}};
  for (const std::string_view filter : settings.commandLine.exclusions)
    selection.excluded.insert(filter);
  if (settings.commandLine.shuffle) {
    selection.seed = settings.commandLine.seed.value_or(std::random_device{}());
    // Said where the report does not go, so that the order can be had again.
    runtime::writeError("Shuffled with --seed=" + std::to_string(*selection.seed) + "\n");
  }
  // Tells Bazel that the program runs only its share.
  if (settings.shard && !settings.shardStatusFile.empty()) touch(settings.shardStatusFile);
}

std::span<const std::string_view>& beginningTestTags() noexcept {
  return beginningTags;
}

bool runsHere(std::string_view suiteName, std::string_view testName) {
  // Every call takes a number, so call this once per selected test. With a shard total of 3 and
  // index 1, numbers 1, 4 and 7 run here. Counting before the shard check keeps the numbering the
  // same across shards that select the same tests in the same order, and keeps tellEmptySelection
  // quiet when only this shard's share is empty.
  const long number = selection.selected++;
  const Shard* shard = selection.settings != nullptr && selection.settings->shard
                           ? &*selection.settings->shard
                           : nullptr;
  if (shard != nullptr && number % shard->total != shard->index) return false;
  if (!selection.listing()) return true;
  std::string line = listedName(suiteName, testName);
  line += '\n';
  // Unflushed: the end of the program flushes and tells a lost listing.
  std::fwrite(line.data(), 1, line.size(), stdout);
  return false;
}

std::vector<std::string> unmatchedExactFilters() {
  std::vector<std::string> unmatched;
  const FilterSet* filters = givenFilters();
  if (!selection.exact() || filters == nullptr) return unmatched;
  for (const std::string_view filter : *filters) {
    if (selection.matched.contains(filter)) continue;
    runtime::writeError("Error: no test is named " + std::string(filter) + "\n");
    unmatched.emplace_back(filter);
  }
  return unmatched;
}

bool namedBefore(std::string_view suiteName, std::string_view testName) {
  // Asking also records the name: insert gives false in second if it was already there, so a
  // repeated call for one test answers true.
  return !begunTests().insert(listedName(suiteName, testName)).second;
}

void forgetTestNames() {
  begunTests() = TextSet{};
}

void tellFailedListing(int programResult) {
  if (selection.listing() && programResult != 0)
    runtime::writeError("Error: listing the tests failed\n");
}

void tellEmptySelection() {
  const FilterSet* filters = givenFilters();
  // Exact filters are left to unmatchedExactFilters, which names each one that found no test.
  if (selection.selected > 0 || selection.exact() || selection.listing() || filters == nullptr ||
      filters->empty())
    return;
  // One line a reader takes in: the first filters, each cut short.
  constexpr std::size_t named = 10;
  constexpr std::size_t longest = 100;
  std::string line = "No test matches the filters";
  std::size_t count = 0;
  for (const std::string_view filter : *filters) {
    // With 12 filters, ten are written, the eleventh ends the loop, and the line closes with "and
    // 2 more".
    if (count++ == named) break;
    line += " \"";
    // Written as a listing writes a name, so that every byte shows.
    addLineText(line, filter.substr(0, longest), '"');
    line += filter.size() > longest ? "\"..." : "\"";
  }
  if (filters->size() > named) line += " and " + std::to_string(filters->size() - named) + " more";
  line += '\n';
  runtime::writeError(line);
}

}  // namespace detail

}  // namespace unittest
