// One trace line for any file name, line and routine name: the location
// fills a 25-byte column, the routine name follows after the padding (at
// least one space) and the line ends with one line break. And the namer's
// reading of any request: every address line gives one word, after the
// counts of the last header line.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/internal/signals/request.hpp"
#include "runtime/trace.hpp"

namespace {

/// The words a request's lines give: four for each header line, one for
/// each address line.
std::size_t wordsOf(std::string_view text) {
  std::size_t words = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.size() >= 2 && line[1] == ' ') words += line[0] == 'h' ? 4 : line[0] == 'a' ? 1 : 0;
    start = end + 1;
  }
  return words;
}

void checkRequestReading(const std::string& text) {
  const auto request = runtime::detail::signals::readRequest(text);
  if (request.words.size() != wordsOf(text)) std::abort();
}

std::string decimal(std::int64_t positive) {
  std::string digits;
  for (; positive > 0; positive /= 10) digits.insert(digits.begin(), char('0' + positive % 10));
  return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  runtime::TraceEntry entry;
  entry.filename = input.ConsumeRandomLengthString();
  entry.procname = input.ConsumeRandomLengthString();
  const std::string before = input.ConsumeRandomLengthString();
  entry.line = input.ConsumeIntegral<std::int64_t>();

  std::string text = before;
  runtime::addTraceLine(text, entry);
  if (text.compare(0, before.size(), before) != 0) std::abort();
  const std::string line = text.substr(before.size());

  const std::string location =
      entry.filename + (entry.line > 0 ? "(" + decimal(entry.line) + ")" : "");
  // Byte column 26, or one space after a location that does not fit.
  const std::size_t nameColumn = location.size() < 25 ? 25 : location.size() + 1;
  if (line.size() != nameColumn + entry.procname.size() + 1) std::abort();
  if (line.compare(0, location.size(), location) != 0) std::abort();
  if (line.find_first_not_of(' ', location.size()) < nameColumn) std::abort();
  if (line.compare(nameColumn, entry.procname.size(), entry.procname) != 0) std::abort();
  if (line.back() != '\n') std::abort();

  checkRequestReading(input.ConsumeRemainingBytesAsString());
  return 0;
}
