// What the environment sets for a test program, read in one place.
//
// Existence counts for every variable, also with an empty value, except
// where a path or a number is needed: an empty path is no path.
#pragma once

#include <optional>
#include <string>

#include "harness/command_line.hpp"

namespace unittest {

/// This process's part of the selected tests: test i of them (counted over
/// every suite, in run order) is its own when i % total == index.
struct Shard {
  long index = 0;
  long total = 1;
};

struct Settings {
  std::optional<std::string> outputLevel;  ///< ZUTTEST_OUTPUT_LVL
  std::optional<std::string> color;        ///< ZUTTEST_COLOR
  bool noColor = false;                    ///< ZUTTEST_NO_COLOR exists, or NO_COLOR is not empty
  bool abortOnError = false;               ///< ZUTTEST_ABORT_ON_ERROR exists
  /// ZUTTEST_JUNIT_XML, else Bazel's XML_OUTPUT_FILE; empty for none. A
  /// path ending in "/" is a folder that gets "<program name>.xml".
  std::string junitPath;
  /// ZUTTEST_JUNIT_XML is set to the empty text: a report that cannot be written.
  bool junitPathEmpty = false;
  bool listTests = false;     ///< ZUTTEST_LIST_TESTS exists
  bool exactFilters = false;  ///< ZUTTEST_EXACT_FILTERS exists
  /// TEST_SHARD_INDEX and TEST_TOTAL_SHARDS, when both are set.
  std::optional<Shard> shard;
  /// Why the shard variables give no shard, when they are set but wrong.
  std::string shardError;
  std::string shardStatusFile;  ///< TEST_SHARD_STATUS_FILE
  /// TESTBRIDGE_TEST_ONLY (`bazel test --test_filter=`): one more filter.
  std::optional<std::string> bazelFilter;
  /// The filters and, for a program that accepts them, the options; its
  /// --list and --junit count as ZUTTEST_LIST_TESTS and ZUTTEST_JUNIT_XML.
  CommandLine commandLine;
};

/// Reads every variable the harness knows, and the command line that the
/// program entry kept.
[[nodiscard]] Settings readSettings();

}  // namespace unittest
