// How an edit of one output's band changes the band (the top band's phase),
// how an edit reaches the outputs edited together with it (the ones sharing
// its link key), and the output-wide equaliser switches: the rules the output
// page applies, kept here so they hold without a window.
// Callers hold g_DeviceLock while they change channel objects: the frame
// builders read them on the link worker.
#pragma once

#include "model/DeviceLock.h"

#include <vector>

class CPresetModel;
class COutputChannel;
class CFilter;

// The top band doubles as the phase filter: a special kind, its frequency
// the phase value, a fixed bandwidth code.
constexpr int kPhaseOffValue = 20; // the phase value of 0 degrees
constexpr int kPhaseBandwidthCode = 249;

// The outputs 0..11 other than `output` that share its link key, in order;
// empty for an output outside 0..11.
std::vector<int> LinkedOutputIndexes(int output);
// Their channel objects in the model (an output the model lacks is left out).
std::vector<COutputChannel*> LinkedOutputsOf(const CPresetModel& data, int output);

// A level from the output page: `output` takes `level` (clamped 0..600) and
// is switched on; each other output of its link group moves by the step the
// output made from the level the model held, clamped 0..600, so the group
// keeps its offsets. The outputs whose level changed, the output first and
// then its group in order; empty when the output is outside 0..11, missing
// or already at that level.
struct OutputLevel {
    int output = 0;
    int level = 0;
    bool operator==(const OutputLevel& o) const { return output == o.output && level == o.level; }
};
std::vector<OutputLevel> SpreadLevelOverGroup(CPresetModel& data, int output, int level);

// One field of an equaliser band as the band's column edits it.
enum class BandEdit : int { Freq, Q, Gain, Bypass };

// A frequency or Q typed for band `band` of `out` (Freq or Q; any other edit
// changes nothing: the band column sets a gain itself). A top band
// holding a phase shows 20 kHz as its frequency, so 20 kHz changes nothing
// there. A frequency that changes the top band makes it a peaking band at
// that frequency, whatever its kind; a Q that changes a top band holding a
// phase makes it a peaking band at 20 kHz with the new Q. `changed`: the
// band took the value (and is marked for sending); `phaseOff`: the top band
// holds no phase any more and the page shows the phase at 0 degrees. A band
// outside 0..30 changes nothing.
struct BandFieldEdit {
    bool changed = false;
    bool phaseOff = false;
    bool operator==(const BandFieldEdit& o) const {
        return changed == o.changed && phaseOff == o.phaseOff;
    }
};
BandFieldEdit EditBandFreqOrQ(COutputChannel& out, int band, BandEdit edit,
                              int value) REQUIRES_DEVICE_LOCK;

// Copies only the edited field of band `band` of `source` to the same band of
// each target; the targets keep their other values. A target's top band that
// holds a phase becomes a peaking band again, at the source's frequency after
// a frequency edit, at 20 kHz after a Q edit. Bypass copies `bypass` (the
// source band's state after its click).
void CopyBandEdit(const COutputChannel& source, int band, BandEdit edit, int bypass,
                  const std::vector<COutputChannel*>& targets) REQUIRES_DEVICE_LOCK;

// The gain a band stores, as a code, whatever it reports while bypassed.
int StoredGainCode(const CFilter& band);

// A band dragged on the graph: frequency and Q go to each target, the gain
// only when the source band is really at the gain it reports (a bypassed band
// reports 0 dB while it keeps its own); a phase top band becomes peaking at
// the dragged frequency.
void CopyDraggedBand(const COutputChannel& source, int band,
                     const std::vector<COutputChannel*>& targets) REQUIRES_DEVICE_LOCK;

enum class CrossoverEdit : int { Freq, Family, Slope };

// Each target's high-pass (high) or low-pass takes the value as it is,
// whatever its own other crossover.
void CopyCrossoverEdit(bool high, CrossoverEdit edit, int value,
                       const std::vector<COutputChannel*>& targets) REQUIRES_DEVICE_LOCK;

// The phase kept in the output's top band: kPhaseOffValue makes it a plain
// peaking band at 20 kHz again.
void ApplyPhaseToTopBand(COutputChannel& out, int phase) REQUIRES_DEVICE_LOCK;

// What switching every band of an output off (wanted 1) or back on (0) did.
struct AllBypassStep {
    // Nothing to restore: every band is flat anyway, so the output stays
    // bypassed and nothing more is asked.
    bool allFlat = false;
    // The output's state afterwards: 1 every band bypassed.
    int state = 0;
};
AllBypassStep SwitchAllBandsBypass(COutputChannel& out, int wanted) REQUIRES_DEVICE_LOCK;

// Bypass-all spread over the current output's link group: the other members
// take `option`. Returns the members, the current output included, in
// order: the blocks to send.
std::vector<int> ApplyAllBypassToGroup(const CPresetModel& data, int current,
                                       int option) REQUIRES_DEVICE_LOCK;
