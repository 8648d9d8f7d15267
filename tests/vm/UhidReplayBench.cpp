// SPDX-License-Identifier: GPL-3.0-or-later
#include "UhidReplayBench.h"

// Offers one kind, "uhid", whose factory builds a UhidReplayBench from a recording's path.
std::vector<ReplayBenchKind> ReplayBenchKinds() {
    return {{"uhid", [](const std::string& path) { return std::make_unique<UhidReplayBench>(path); }}};
}
