// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hid/windows/WindowsHidBackend.h"

#include <windows.h>

// The HID class driver's calls are C declarations without a C++ guard;
// hidsdi.h brings the types hidpi.h uses.
extern "C" {
#include <hidsdi.h>

#include <hidpi.h>
}
#include <setupapi.h>

#include <algorithm>
#include <cerrno>

#include "platform/gamectrl/windows/DirectInputControllers.h"
#include "platform/os/WideText.h"
#include "platform/os/WindowsErrors.h"
#include "platform/sync/Event.h"

namespace {

HidIoResult Finished(HidIoResult::Status status, uint32_t bytes = 0, int osError = 0) {
    return HidIoResult{status, bytes, osError};
}

HidIoResult Failed(int osError) {
    return Finished(HidIoResult::Status::Failed, 0, osError);
}

// One overlapped transfer, started by start(overlapped), waited for against
// the time limit and the stop. One that has not ended by then is cancelled,
// and its end awaited, so that the buffer it uses is free when this returns.
// A stop wins over a transfer that ended in the same moment: the caller asked
// to stop; a transfer that ended while it was cancelled after the time limit
// counts, as nothing of it is lost then.
template <typename Start>
HidIoResult Transfer(HANDLE file, HANDLE done, uint32_t timeoutMs, Event* stop, Start start) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = done;
    if (!start(&overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) {
            return Failed(ErrnoOfWindowsError(error));
        }
    }
    HANDLE waits[2] = {done, nullptr};
    DWORD count = 1;
    if (stop != nullptr && stop->IsValid()) {
        waits[count++] = stop->WaitHandle();
    }
    // kWaitForever is INFINITE.
    const DWORD woken = WaitForMultipleObjects(count, waits, FALSE, timeoutMs);
    const DWORD waitError = woken == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
    if (woken != WAIT_OBJECT_0) {
        CancelIoEx(file, &overlapped);
    }
    DWORD bytes = 0;
    const bool ended = GetOverlappedResult(file, &overlapped, &bytes, TRUE);
    const DWORD error = ended ? ERROR_SUCCESS : GetLastError();
    if (woken == WAIT_OBJECT_0 + 1) {
        return Finished(HidIoResult::Status::Stopped);
    }
    if (woken == WAIT_FAILED) {
        return Failed(ErrnoOfWindowsError(waitError));
    }
    if (ended) {
        return Finished(HidIoResult::Status::Done, bytes);
    }
    if (woken == WAIT_TIMEOUT && error == ERROR_OPERATION_ABORTED) {
        return Finished(HidIoResult::Status::TimedOut);
    }
    return Failed(ErrnoOfWindowsError(error));
}

// The lengths and usage of an open HID file, from the system's parsed descriptor.
bool ReadCaps(HANDLE file, HidCaps& caps) {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(file, &preparsed)) {
        return false;
    }
    HIDP_CAPS system{};
    const bool ok = HidP_GetCaps(preparsed, &system) == HIDP_STATUS_SUCCESS;
    HidD_FreePreparsedData(preparsed);
    if (!ok) {
        return false;
    }
    caps = HidCaps{};
    caps.UsagePage = system.UsagePage;
    caps.Usage = system.Usage;
    caps.InputReportByteLength = system.InputReportByteLength;
    caps.OutputReportByteLength = system.OutputReportByteLength;
    caps.FeatureReportByteLength = system.FeatureReportByteLength;
    return true;
}

// A string of the device (product, serial number); empty when it has none.
template <typename Get>
std::string DeviceString(HANDLE file, Get get) {
    // USB string descriptors hold at most 126 UTF-16 units.
    wchar_t text[128] = {};
    if (!get(file, text, sizeof text - sizeof text[0])) {
        return {};
    }
    return Utf8FromWide(text);
}

HANDLE OpenPath(const std::string& path, DWORD access, DWORD flags) {
    return CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}

// The product and serial number strings of the device at info.path. No access
// is asked for: they can be read even of a device that another program holds
// or that only the system may open. A device without a product string keeps
// the name it has.
void ReadStrings(HANDLE file, HidDeviceInfo& info) {
    if (std::string name = DeviceString(file, HidD_GetProductString); !name.empty()) {
        info.name = std::move(name);
    }
    info.serial = DeviceString(file, HidD_GetSerialNumberString);
}

}  // namespace

WindowsHidDevice::WindowsHidDevice(void* handle, uint16_t inputLength, uint16_t outputLength)
    : m_handle(handle),
      m_readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_writeDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_readBuffer(inputLength),
      m_writeBuffer(outputLength) {}

WindowsHidDevice::~WindowsHidDevice() {
    for (HANDLE handle : {m_handle, m_readDone, m_writeDone}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

bool WindowsHidDevice::GetAttributes(HidAttributes& attributes, int& osError) {
    HIDD_ATTRIBUTES system{};
    system.Size = sizeof system;
    if (!HidD_GetAttributes(m_handle, &system)) {
        osError = ErrnoOfWindowsError(GetLastError());
        return false;
    }
    attributes.VendorID = system.VendorID;
    attributes.ProductID = system.ProductID;
    attributes.VersionNumber = system.VersionNumber;
    return true;
}

bool WindowsHidDevice::GetReportDescriptor(std::vector<uint8_t>& /*descriptor*/, int& osError) {
    osError = ENOSYS;
    return false;
}

bool WindowsHidDevice::GetCaps(HidCaps& caps) {
    return ReadCaps(m_handle, caps);
}

HidIoResult WindowsHidDevice::Read(std::span<uint8_t> buffer, uint32_t timeoutMs, Event* stop) {
    if (stop != nullptr && stop->TryTake()) {
        return Finished(HidIoResult::Status::Stopped);
    }
    if (m_readDone == nullptr) {
        return Failed(EMFILE);
    }
    // The system takes reads of the input length only; a device without
    // input reports has nothing to read.
    if (m_readBuffer.empty()) {
        return Failed(EINVAL);
    }
    const HidIoResult result =
        Transfer(m_handle, m_readDone, timeoutMs, stop, [this](OVERLAPPED* overlapped) {
            return ReadFile(m_handle, m_readBuffer.data(), static_cast<DWORD>(m_readBuffer.size()),
                            nullptr, overlapped);
        });
    if (!result.Done()) {
        return result;
    }
    const size_t length = std::min<size_t>(result.bytes, buffer.size());
    std::copy_n(m_readBuffer.begin(), length, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(length), buffer.end(), 0);
    return Finished(HidIoResult::Status::Done, static_cast<uint32_t>(length));
}

HidIoResult WindowsHidDevice::Write(std::span<const uint8_t> report, uint32_t timeoutMs) {
    if (m_writeDone == nullptr) {
        return Failed(EMFILE);
    }
    // The system takes writes of exactly the output length: a shorter report
    // is padded with zeros, as the device's own report would be.
    if (report.empty() || report.size() > m_writeBuffer.size()) {
        return Failed(EINVAL);
    }
    std::fill(std::copy(report.begin(), report.end(), m_writeBuffer.begin()), m_writeBuffer.end(),
              0);
    const HidIoResult result =
        Transfer(m_handle, m_writeDone, timeoutMs, nullptr, [this](OVERLAPPED* overlapped) {
            return WriteFile(m_handle, m_writeBuffer.data(),
                             static_cast<DWORD>(m_writeBuffer.size()), nullptr, overlapped);
        });
    if (!result.Done()) {
        return result;
    }
    // The class driver sends an output report whole or not at all, so a
    // completed write sent all of the caller's bytes. The count it completes
    // with cannot be trusted for that: Wine's counts a report with an ID one
    // byte short, and a write taken as short would be sent again and again.
    return Finished(HidIoResult::Status::Done, static_cast<uint32_t>(report.size()));
}

std::vector<HidDeviceInfo> WindowsHidBackend::EnumerateDevices() {
    std::vector<HidDeviceInfo> devices;
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    const HDEVINFO set =
        SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        return devices;
    }
    SP_DEVICE_INTERFACE_DATA interface {};
    interface.cbSize = sizeof interface;
    for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interface);
         ++index) {
        DWORD size = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &interface, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            continue;
        }
        std::vector<uint8_t> storage(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interface, detail, size, nullptr, nullptr)) {
            continue;
        }
        HidDeviceInfo info;
        info.path = Utf8FromWide(detail->DevicePath);
        const HANDLE file = OpenPath(info.path, 0, 0);
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        info.idsKnown = file != INVALID_HANDLE_VALUE && HidD_GetAttributes(file, &attributes);
        if (info.idsKnown) {
            info.vendorId = attributes.VendorID;
            info.productId = attributes.ProductID;
        }
        if (file != INVALID_HANDLE_VALUE) {
            HidCaps caps;
            if (ReadCaps(file, caps)) {
                info.usagePage = caps.UsagePage;
                info.usage = caps.Usage;
            }
            ReadStrings(file, info);
            CloseHandle(file);
        }
        devices.push_back(std::move(info));
    }
    SetupDiDestroyDeviceInfoList(set);
    return devices;
}

std::vector<HidDeviceInfo> WindowsHidBackend::EnumerateGameControllers() {
    std::vector<HidDeviceInfo> controllers = EnumerateDirectInputControllers();
    for (HidDeviceInfo& info : controllers) {
        const HANDLE file = info.path.empty() ? INVALID_HANDLE_VALUE : OpenPath(info.path, 0, 0);
        if (file != INVALID_HANDLE_VALUE) {
            ReadStrings(file, info);
            CloseHandle(file);
        }
    }
    return controllers;
}

std::unique_ptr<HidDevice> WindowsHidBackend::Open(const std::string& path, int& osError) {
    const HANDLE file = OpenPath(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
    if (file == INVALID_HANDLE_VALUE) {
        osError = ErrnoOfWindowsError(GetLastError());
        return nullptr;
    }
    // When the lengths cannot be read here, the caller's own GetCaps fails as
    // well and it reads and writes nothing.
    HidCaps caps;
    ReadCaps(file, caps);
    return std::make_unique<WindowsHidDevice>(file, caps.InputReportByteLength,
                                              caps.OutputReportByteLength);
}
