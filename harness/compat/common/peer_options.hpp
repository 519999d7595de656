// The run options that Catch2's and doctest's command lines share, each in
// its own spelling, and what they set in the harness.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace unittest::compat {

struct PeerRunOptions {
  std::string reporter;
  std::string out;
  bool abort = false;
  bool shuffle = false;
  std::optional<std::uint64_t> seed;
  bool durations = false;
};

/// Sets the harness's settings as `options` ask: a JUnit report, abort on
/// the first failure, a shuffled order, durations.
void applyPeerOptions(const PeerRunOptions& options);

}  // namespace unittest::compat
