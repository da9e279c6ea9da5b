/*
 * Puts the HID transport on hidapi. hid_init runs once per process, and enumeration copies each
 * interface into a HidDeviceInfo with its serial turned from wide text into UTF-8. Open wraps a
 * path's handle in a CHidApiDevice, whose writes and timed reads go straight to hidapi. When an
 * open fails, the file system's access checks name the reason.
 */
#include "link/HidTransport.h"

#include <cerrno>
#include <mutex>

#include <hidapi.h>
#include <unistd.h>

namespace {

// hid_init runs once per process, however many backends are built.
std::once_flag g_HidInitOnce;

class CHidApiDevice : public IHidDevice {
public:
    explicit CHidApiDevice(hid_device* dev) : dev_(dev) {}
    // The device owns its handle, which is closed when the last shared owner lets it go.
    ~CHidApiDevice() override { hid_close(dev_); }
    int Write(const uint8_t* data, size_t length) override { return hid_write(dev_, data, length); }
    int ReadTimeout(uint8_t* data, size_t length, int ms) override {
        return hid_read_timeout(dev_, data, length, ms);
    }

private:
    hid_device* dev_;
};

// hidapi's wide text as UTF-8.
std::string Utf8(const wchar_t* text) {
    // Each code unit becomes one to four bytes. For example, U+00E9 is below 0x800, so it gives
    // 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9. A null text gives "", and values from
    // 0x110000 up are dropped.
    std::string out;
    for (; text && *text; ++text) {
        const uint32_t c = static_cast<uint32_t>(*text);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

CHidApiBackend::CHidApiBackend() {
    std::call_once(g_HidInitOnce, [] { hid_init(); });
}

CHidApiBackend::~CHidApiBackend() = default;

std::vector<HidDeviceInfo> CHidApiBackend::Enumerate() {
    std::vector<HidDeviceInfo> out;
    // Vendor and product 0 match every HID interface.
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        // An entry without a path could not be opened, so it is skipped.
        if (!d->path) continue;
        out.push_back(
            {d->path, d->vendor_id, d->product_id, d->release_number, Utf8(d->serial_number)});
    }
    // Every field was copied into the output above, so the list can be freed.
    hid_free_enumeration(list);
    return out;
}

std::shared_ptr<IHidDevice> CHidApiBackend::Open(const std::string& path, HidOpenError& error) {
    if (hid_device* dev = hid_open_path(path.c_str())) {
        error = HidOpenError::None;
        return std::make_shared<CHidApiDevice>(dev);
    }
    // hidapi reports the reason only as text; ask the file system instead.
    if (access(path.c_str(), F_OK) != 0)
        error = HidOpenError::NotFound;
    else if (access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        error = HidOpenError::Permission;
    else
        error = HidOpenError::Other;
    return nullptr;
}
