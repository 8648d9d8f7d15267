// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the tools keep what belongs to the user rather than to a working
// folder: ${XDG_STATE_HOME:-$HOME/.local/state}/vyrn-calibration/, with the
// backups made before every calibration write and the simulated devices'
// EEPROM. Only this file reads those variables.

#include <string>

// The folder itself; empty when neither XDG_STATE_HOME nor HOME gives an
// absolute path (a relative XDG_STATE_HOME is passed over, as the base
// directory convention asks).
std::string StateFolder();

// StateFolder()/backups, StateFolder()/simulated and StateFolder()/locks.
std::string BackupFolder();
std::string SimulatedFolder();
std::string LockFolder();

// BackupFolder()/simulated: the backups of simulated and replayed devices,
// kept apart so that no one takes them for a real device's.
std::string SimulatedBackupFolder();

// Creates path and the folders above it that are missing, each new one with
// mode 0700: what lies there is the user's alone. True when path is a folder
// afterwards that only the user may change, and so is every folder from the
// state folder down to it; otherwise false with the reason and the mend.
bool MakePrivateFolder(const std::string& path, std::string& reason);
