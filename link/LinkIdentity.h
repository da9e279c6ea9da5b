// Which device the current (or last) link of this run reaches: how it
// reaches it (the network module's address, or the USB device's path and
// serial number) and the version that device reported. A note says it was
// made with that device. Devices of this kind share a factory address, so
// none of this tells one unit from another but a USB serial number: a
// device is known by what it holds (LinkSettling.h). UI thread.
#pragma once

#include "link/BacklogNote.h"

#include <cstdint>
#include <functional>
#include <string>

// Two devices as notes keep them are one: reached the same way (by place
// and serial number) and reporting the same version.
bool SameDeviceAs(const NoteOrigin& a, const NoteOrigin& b);
// A device as a note keeps one it answered or gave up: how reached, its
// version, no time.
NoteOrigin DeviceOf(const NoteOrigin& o);

// How the link of a connection reaches its device (for the note's origin).
struct LinkPlace {
    NoteLink link = NoteLink::None;
    std::string place;  // HOST:PORT, or the USB device's path
    std::string serial; // the USB device's serial number, where it has one
};

class CLinkIdentity {
public:
    // Where a note's time comes from (null: the system's clock).
    void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // A new link, reaching its device so; its version is not known yet.
    void Begin(const LinkPlace& place) {
        place_ = place;
        version_.clear();
    }
    void SetVersion(std::string version) { version_ = std::move(version); }

    // Now, over the current or last link.
    NoteOrigin Now() const;
    // The device of a note is reached another way than this link's (by its
    // serial number where both USB devices have one: a path may change from
    // one plug to the next), or reported another version. Nothing is known
    // to differ where either side knows nothing.
    bool OtherPlace(const NoteOrigin& o) const;
    bool OtherVersion(const NoteOrigin& o) const;
    // This link's device reports the version the note's did, both known.
    bool SameVersion(const NoteOrigin& o) const {
        return !o.version.empty() && !version_.empty() && o.version == version_;
    }
    // Reached the same way, reporting the same version: the note's device,
    // as far as the link can tell.
    bool SameDevice(const NoteOrigin& o) const {
        return o.link != NoteLink::None && place_.link != NoteLink::None && !OtherPlace(o) &&
               !OtherVersion(o);
    }
    // The note's device, and this link's, are USB devices with the same
    // serial number: the same unit, where the address alone is the kind's;
    // or with serial numbers that differ: another unit, whatever it holds.
    bool SameSerial(const NoteOrigin& o) const {
        return o.link == NoteLink::Usb && place_.link == NoteLink::Usb && !o.serial.empty() &&
               o.serial == place_.serial;
    }
    bool OtherSerial(const NoteOrigin& o) const {
        return o.link == NoteLink::Usb && place_.link == NoteLink::Usb && !o.serial.empty() &&
               !place_.serial.empty() && o.serial != place_.serial;
    }

private:
    std::function<int64_t()> clock_;
    LinkPlace place_;
    std::string version_;
};
