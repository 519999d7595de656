/*
 * Merges a peer's options into the harness's run settings; flags are only switched on, so one
 * already set survives an absent option.
 */
#include "harness/compat/common/peer_options.hpp"

#include "harness/run_state.hpp"

namespace unittest::compat {

void applyPeerOptions(const PeerRunOptions& options) {
  Settings& settings = runState.settings;
  if (options.reporter == "junit" && !options.out.empty()) settings.junitPath = options.out;
  settings.abortOnError = settings.abortOnError || options.abort;
  if (options.shuffle) {
    settings.commandLine.shuffle = true;
    // A seed given without shuffle is ignored.
    if (options.seed) settings.commandLine.seed = options.seed;
  }
  settings.commandLine.durations = settings.commandLine.durations || options.durations;
}

}  // namespace unittest::compat
