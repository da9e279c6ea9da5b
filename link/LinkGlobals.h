// What the link's parts agree on: the USB device's ids, the sizes of the
// reports and receives, the network module's default address and how an
// address is written, and the transfer window's progress bar as the command
// engine moves it.
#pragma once

#include "model/Globals.h"

#include <cstdint>
#include <string>

// The USB device the program drives: HID vendor, product and release.
constexpr uint16_t g_UsbVendorId = 0x0483;
constexpr uint16_t g_UsbProductId = 0x5750;
constexpr uint16_t g_UsbVersion = 0x0200;

// One USB report as the link lays it out: byte 0 the report id (always 0),
// bytes 1..64 frame bytes. hidapi's reads deliver the 64 bytes without the id.
constexpr int kHidDataSize = 64;

// The most one network receive takes.
constexpr int kNetRxSize = 400;

constexpr int kDefaultDevicePort = 8899;

// The transfer window's progress bar, moved by the command engine when a
// reply arrives. Implementations must be callable from any thread.
class ITransferProgress {
public:
    virtual ~ITransferProgress() = default;
    virtual void SetPos(int pos) = 0;
};

// Said when the device is there but the user may not open it.
extern const BiText g_UsbPermissionText;

// ---------------------------------------------------------------------------
// Device address
// ---------------------------------------------------------------------------

struct DeviceEndpoint {
    std::string host; // dotted IPv4
    int port = kDefaultDevicePort;
};

// "HOST" or "HOST:PORT" (HOST a dotted IPv4 address or a name that resolves
// to one); false for anything else, leaving out untouched.
bool ParseDeviceAddress(const std::string& text, DeviceEndpoint& out);

// The device's default address: the network module's factory address and
// port 8899, or LUMARA_DEVICE_ADDRESS when it is set and valid.
DeviceEndpoint DefaultDeviceEndpoint();
