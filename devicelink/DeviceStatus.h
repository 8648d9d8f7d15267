#pragma once

#include <string>

class DeviceLink;

// What a dialog's status line says about its device after a search: found and
// connected (with its device node), found but not opened (and why), or not
// found. noun is the device in lower case, "throttle" or "joystick";
// afterSearch tells a search the user asked for from the silent one at start.
std::string ConnectionStatus(const DeviceLink& link, const std::string& noun, bool afterSearch);

// noun with its first letter in upper case, to start a sentence.
std::string SentenceStart(const std::string& noun);
