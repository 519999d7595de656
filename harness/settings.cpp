/*
 * Gathers the environment and the kept command line into one `Settings` value. Later steps build
 * on earlier ones: the command line is parsed near the end and overrides or adds to what the
 * variables gave. Bad shard values raise nothing here; they leave a text in `shardError`.
 */
#include "harness/settings.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "harness/terminal.hpp"
#include "runtime/cmdline.hpp"

namespace unittest {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool exists(const char* name) {
  return std::getenv(name) != nullptr;
}

/// A whole non-negative decimal number, or nothing.
std::optional<long> count(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` stops at the first foreign character, so "12x" fails the end test; "-1" parses
  // but is refused as negative, and an overflow sets `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

void readShard(Settings& settings) {
  const auto index = variable("TEST_SHARD_INDEX");
  const auto total = variable("TEST_TOTAL_SHARDS");
  if (!index && !total) return;
  // An unset variable becomes "", which `count` refuses, so setting only one of the two is an
  // error. Index 2 of 3 is a shard; 3 of 3 is not, nor is any index of 0.
  const auto indexValue = count(index.value_or(""));
  const auto totalValue = count(total.value_or(""));
  if (indexValue && totalValue && *indexValue < *totalValue) {
    settings.shard = Shard{*indexValue, *totalValue};
    return;
  }
  settings.shardError = "TEST_SHARD_INDEX=" + index.value_or("(unset)") +
                        " and TEST_TOTAL_SHARDS=" + total.value_or("(unset)") + " give no shard";
}

}  // namespace

Settings readSettings() {
  Settings settings;
  settings.outputLevel = variable("ZUTTEST_OUTPUT_LVL");
  settings.color = variable("ZUTTEST_COLOR");
  settings.noColor = exists("ZUTTEST_NO_COLOR") || terminal::noColorRequested();
  settings.abortOnError = exists("ZUTTEST_ABORT_ON_ERROR");
  settings.junitPath = variable("ZUTTEST_JUNIT_XML").value_or("");
  // Must precede the fallback below, which may fill `junitPath` and so hide that the variable was
  // set but empty.
  settings.junitPathEmpty = exists("ZUTTEST_JUNIT_XML") && settings.junitPath.empty();
  if (settings.junitPath.empty()) settings.junitPath = variable("XML_OUTPUT_FILE").value_or("");
  settings.listTests = exists("ZUTTEST_LIST_TESTS");
  settings.exactFilters = exists("ZUTTEST_EXACT_FILTERS");
  readShard(settings);
  settings.shardStatusFile = variable("TEST_SHARD_STATUS_FILE").value_or("");
  settings.bazelFilter = variable("TESTBRIDGE_TEST_ONLY");
  settings.commandLine = parseCommandLine(runtime::cmdCount, runtime::cmdLine, optionsAccepted());
  settings.listTests = settings.listTests || settings.commandLine.list;
  // A path from the command line wins over both variables and also clears the empty-path mark.
  if (!settings.commandLine.junitPath.empty()) settings.junitPath = settings.commandLine.junitPath;
  if (!settings.commandLine.junitPath.empty()) settings.junitPathEmpty = false;
  return settings;
}

}  // namespace unittest
