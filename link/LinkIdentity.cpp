/*
 * Stamps notes with the current link's device and time, and compares a note's device against that
 * link. A difference is reported only where both sides know something, so a link or note with no
 * place never counts as another device.
 */
#include "link/LinkIdentity.h"

#include <ctime>

NoteOrigin CLinkIdentity::Now() const {
    NoteOrigin o;
    o.madeAt = clock_ ? clock_() : static_cast<int64_t>(std::time(nullptr));
    o.link = place_.link;
    o.place = place_.place;
    o.serial = place_.serial;
    o.version = version_;
    return o;
}

bool CLinkIdentity::OtherPlace(const NoteOrigin& o) const {
    if (o.link == NoteLink::None || place_.link == NoteLink::None) return false;
    // Two USB devices that both have serial numbers are compared by serial, not path, so the same
    // serial on a new path is the same place.
    const bool bySerial = o.link == NoteLink::Usb && place_.link == NoteLink::Usb &&
                          !o.serial.empty() && !place_.serial.empty();
    return o.link != place_.link ||
           (bySerial ? o.serial != place_.serial : o.place != place_.place);
}

bool CLinkIdentity::OtherVersion(const NoteOrigin& o) const {
    if (o.link == NoteLink::None || place_.link == NoteLink::None) return false;
    return !o.version.empty() && !version_.empty() && o.version != version_;
}

bool SameDeviceAs(const NoteOrigin& a, const NoteOrigin& b) {
    return a.link == b.link && a.place == b.place && a.serial == b.serial && a.version == b.version;
}

NoteOrigin DeviceOf(const NoteOrigin& o) {
    NoteOrigin device = o;
    device.madeAt = 0;
    return device;
}
