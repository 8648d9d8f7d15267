// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gamectrl/windows/DirectInputControllers.h"

// Must be defined before dinput.h, which chooses the interfaces it declares by it.
#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>

#include <dinput.h>

#include "platform/os/WideText.h"

namespace {

// Property is a DIPROP structure that starts with the header diph. DirectInput checks both sizes,
// so they are set before the call; dwObj 0 with DIPH_DEVICE asks about the device as a whole.
template <typename Property>
bool GetDeviceProperty(IDirectInputDevice8W* device, REFGUID which, Property& property) {
    property.diph.dwSize = sizeof property;
    property.diph.dwHeaderSize = sizeof property.diph;
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    return SUCCEEDED(device->GetProperty(which, &property.diph));
}

// What AddController reaches through its context pointer: the interface to open devices with, and
// the list it fills.
struct Enumeration {
    IDirectInput8W* directInput = nullptr;
    std::vector<HidDeviceInfo> controllers;
};

BOOL CALLBACK AddController(const DIDEVICEINSTANCEW* instance, void* context) {
    auto& enumeration = *static_cast<Enumeration*>(context);
    HidDeviceInfo info;
    info.usagePage = instance->wUsagePage;
    info.usage = instance->wUsage;
    info.name = Utf8FromWide(instance->tszProductName);
    // The IDs and the path are filled in only if their queries succeed. A controller that cannot
    // be opened is still listed, with its name and usage.
    info.idsKnown = false;
    IDirectInputDevice8W* device = nullptr;
    if (SUCCEEDED(
            enumeration.directInput->CreateDevice(instance->guidInstance, &device, nullptr))) {
        DIPROPDWORD vidPid{};
        if (GetDeviceProperty(device, DIPROP_VIDPID, vidPid)) {
            info.idsKnown = true;
            // The low word is the vendor: 0x56781234 gives vendor 0x1234 and product 0x5678, the
            // layout GetControllerVidPid puts together again.
            info.vendorId = LOWORD(vidPid.dwData);
            info.productId = HIWORD(vidPid.dwData);
        }
        DIPROPGUIDANDPATH guidAndPath{};
        if (GetDeviceProperty(device, DIPROP_GUIDANDPATH, guidAndPath)) {
            info.path = Utf8FromWide(guidAndPath.wszPath);
        }
        device->Release();
    }
    enumeration.controllers.push_back(std::move(info));
    return DIENUM_CONTINUE;
}

}  // namespace

std::vector<HidDeviceInfo> EnumerateDirectInputControllers() {
    Enumeration enumeration;
    if (FAILED(DirectInput8Create(GetModuleHandleW(nullptr), DIRECTINPUT_VERSION,
                                  IID_IDirectInput8W,
                                  reinterpret_cast<void**>(&enumeration.directInput), nullptr))) {
        // A failed start of DirectInput looks to the caller like no controllers attached.
        return {};
    }
    enumeration.directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, AddController, &enumeration,
                                         DIEDFL_ATTACHEDONLY);
    // Released only after EnumDevices has returned, since AddController uses the interface during
    // that call.
    enumeration.directInput->Release();
    // A member of a local is not moved implicitly on return; without std::move the list would be
    // copied.
    return std::move(enumeration.controllers);
}
