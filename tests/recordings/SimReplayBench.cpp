// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingBenches.h"

// Each make call reads and parses the recording anew, so tests share no player.
std::vector<ReplayBenchKind> ReplayBenchKinds() {
    return {{"simulated",
             [](const std::string& path) { return std::make_unique<SimReplayBench>(path); }}};
}
