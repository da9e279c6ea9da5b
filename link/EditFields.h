// What the user changed of the window's data while no device took it, field
// by field (model/DataFields.h): the window's data as the device last had it
// (or as the window started without one) is kept as the base, and each
// change since is marked in what is left's masks, so that YES puts only
// those fields onto a device's own data. The backlog owns it (DeviceBacklog.h).
// UI thread.
#pragma once

#include "link/Leftovers.h"
#include "model/DeviceLock.h"

#include <cstdint>
#include <map>
#include <vector>

class CPresetModel;
struct DeviceView;

// The current data as the device holds it, where the view knows it; a byte
// it does not know is the window's inverted, so that it counts as changed
// (unknownAsWindow: the window's own, so that it counts as unchanged).
std::vector<uint8_t> DeviceImageAsKnown(const DeviceView& device, const uint8_t* window,
                                        bool unknownAsWindow = false);

class CEditFields {
public:
    explicit CEditFields(CPresetModel& model) : model_(model) {}
    CEditFields(const CEditFields&) = delete;
    CEditFields& operator=(const CEditFields&) = delete;

    // The window's data as the model writes it now (the image itself stays
    // as it is) and the records the window keeps: what later edits are told from.
    void TakeBase() REQUIRES(g_DeviceLock);
    // No base (the window holds a device's data): nothing is marked until
    // one is taken again.
    void ForgetBase() {
        image_.clear();
        records_.clear();
    }
    // The fields changed since (the model holding the edits), into left's
    // masks: of the current data where left has edits, of each record left lacks.
    void MarkSince(Leftovers& left) REQUIRES(g_DeviceLock);
    // Where what is left kept no fields of its edits (a note of an earlier
    // layout): what the window's image holds that differs from the device's
    // data, into left's mask; a byte the link does not read back (the
    // microphone's and the effect unit's blocks) stays the device's. The
    // fields are known from then on.
    static void MarkWhatDiffers(const DeviceView& device, Leftovers& left) REQUIRES(g_DeviceLock);

private:
    CPresetModel& model_;
    std::vector<uint8_t> image_;
    std::map<int, std::vector<uint8_t>> records_;
};
