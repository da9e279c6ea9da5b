/*
 * Turns a speaker type chosen for an output into the model's data: the type tables, the device
 * record's map byte, the channel object, and the starting mix levels of sources 1..16. MixLineOf
 * sorts a type by its place into one of seven level lines. SpeakerTypeMixLevels spreads that line
 * over sixteen sources. ChooseSpeakerType sets the mix-order flag and calls AssignSpeakerType
 * under the device lock, then writes the levels through the channel's mix dynamics.
 */
#include "model/SpeakerTypeChoice.h"

#include "model/DataDefine.h"
#include "model/DeviceLock.h"
#include "model/Globals.h"
#include "model/OutputChannel.h"
#include "model/PresetModel.h"
#include "model/SpeakerTypes.h"

namespace {

// Levels of sources 1, 2, 3, 4, 5..10 (one value), 11, 12, 13, 14, 15, 16.
struct MixLine {
    uint8_t s1, s2, s3, s4, s5to10, s11, s12, s13, s14, s15, s16;
};
constexpr MixLine kSilent = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr MixLine kLeft = {100, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0};
constexpr MixLine kRight = {0, 100, 0, 0, 0, 0, 100, 0, 100, 0, 100};
constexpr MixLine kRearLeft = {0, 0, 100, 0, 0, 100, 0, 100, 0, 100, 0};
constexpr MixLine kRearRight = {0, 0, 0, 100, 0, 0, 100, 0, 100, 0, 100};
// The centre takes half of each front source, so left and right reach it equally.
constexpr MixLine kCentre = {50, 50, 0, 0, 0, 50, 50, 50, 50, 50, 50};
constexpr MixLine kBoth = {100, 100, 0, 0, 0, 100, 100, 100, 100, 100, 100};

const MixLine& MixLineOf(unsigned type) {
    // None and any byte above 24 fall to the silent line, so a raw map byte can be passed
    // unchecked.
    if (type == 0 || type > 24) return kSilent;
    if (type <= 6) return kLeft;       // front left
    if (type <= 12) return kRight;     // front right
    if (type <= 15) return kRearLeft;  // rear left
    if (type <= 18) return kRearRight; // rear right
    if (type <= 21) return kCentre;    // centre
    if (type == 22) return kLeft;      // left subwoofer
    if (type == 23) return kRight;     // right subwoofer
    return kBoth;                      // subwoofer
}

} // namespace

SpeakerMixLevels SpeakerTypeMixLevels(unsigned type) {
    const MixLine& l = MixLineOf(type);
    SpeakerMixLevels row{};
    row[0] = l.s1;
    row[1] = l.s2;
    row[2] = l.s3;
    row[3] = l.s4;
    // Sources 5..10 share one value and fill slots 4..9; for kLeft all six are 0.
    for (int s = 5; s <= 10; ++s)
        row[static_cast<std::size_t>(s - 1)] = l.s5to10;
    row[10] = l.s11;
    row[11] = l.s12;
    row[12] = l.s13;
    row[13] = l.s14;
    row[14] = l.s15;
    row[15] = l.s16;
    return row;
}

int AssignSpeakerType(CPresetModel& data, int output, int type) {
    if (output < 0 || output >= kOutputCount) return -1;
    const int old = data.SpeakerTypes().ChangeOutputType(output, type);
    // The link worker reads the map and the channel object.
    DeviceLockGuard lock(g_DeviceLock);
    g_DeviceRecords.SetOutputType(output, type);
    if (COutputChannel* out = data.GetOut(output)) out->SetSpeakerType(type);
    return old;
}

int ChooseSpeakerType(CPresetModel& data, int output, int type) {
    if (output < 0 || output >= kOutputCount || type < 0 || type >= kSpeakerTypeCount) return -1;
    DeviceLockGuard lock(g_DeviceLock);
    // The flag is 1 only for type 0 and 0 for any other type.
    g_MixItemsFirst = type == 0 ? 1 : 0;
    const int old = AssignSpeakerType(data, output, type);
    if (COutputChannel* out = data.GetOut(output)) {
        const SpeakerMixLevels levels = SpeakerTypeMixLevels(static_cast<unsigned>(type));
        // The loop stops at 16, so sources 17 and 18 keep their levels.
        for (int s = 1; s <= kSpeakerMixSourceCount; ++s)
            out->MixDynamics().SetMixLevel(s, levels[static_cast<std::size_t>(s - 1)]);
    }
    return old;
}
